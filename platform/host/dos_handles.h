// The DOS handle table the file services keep on every operating system:
// DOS handle numbers from 5 on, as DOS gives them (0 to 4 are its standard
// devices), each bound to the operating system's own handle, and the
// bookkeeping of the opening calls (their count, the tests' hook).
#pragma once
#include <cstdint>

#include "platform/dos_files.h"

namespace platform {
namespace host {

struct OpenFile {
  bool inUse;
  intptr_t native;  // the operating system's handle: a descriptor, a HANDLE
  bool mayRead;
  bool mayWrite;
};

// The entry a new handle may take, or -1 when every one is in use.
int FreeHandleSlot();
// Enters `file` in `slot` (from FreeHandleSlot) and gives its DOS handle.
FileHandle EnterHandle(int slot, const OpenFile& file);
// The entry of an open handle, or null.
OpenFile* LookupHandle(FileHandle handle);

// What a handle call needs of the handle.
enum class HandleUse { kAny, kRead, kWrite };
// Where every call on a handle starts (a signal may end the run there): the
// entry of `handle` in `file`, or the DOS error, 6 for a handle not open, 5
// for one not opened for reading (kRead) or writing (kWrite).
uint16_t UseHandle(FileHandle handle, HandleUse use, OpenFile** file);

// The access and sharing mode of DosOpen's mode byte; false for a byte DOS
// refuses (12, invalid access code).
bool SplitOpenMode(uint8_t mode, uint8_t* access, uint8_t* sharing);

// Where every DosCreate, DosCreateNew and DosOpen starts: a signal may end
// the run there, and a test may act as another program.
void StartOpeningCall();

}  // namespace host
}  // namespace platform
