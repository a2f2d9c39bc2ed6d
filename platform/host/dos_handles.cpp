/*
 * Keeps one process-wide table that turns DOS handle numbers into the operating system's handles.
 * FreeHandleSlot only finds a slot; EnterHandle takes it, UseHandle checks it for each later call,
 * and DosClose clears the entry, which frees the number for reuse.
 */
#include "platform/host/dos_handles.h"

#include "platform/dos_errors.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_files.h"

namespace platform {
namespace host {
namespace {

constexpr FileHandle kFirstHandle = 5;
constexpr int kHandleCount = 32;

OpenFile handles[kHandleCount];
unsigned long openCalls = 0;  // DosCreate, DosCreateNew and DosOpen calls, for tests of retry counts
OpeningCallHook openingHook = nullptr;
void* openingHookContext = nullptr;

}  // namespace

int FreeHandleSlot() {
  for (int i = 0; i < kHandleCount; ++i)
    if (!handles[i].inUse) return i;
  return -1;
}

FileHandle EnterHandle(int slot, const OpenFile& file) {
  handles[slot] = file;
  // Set after the copy, so the slot counts as taken whatever `file` said.
  handles[slot].inUse = true;
  return static_cast<FileHandle>(kFirstHandle + slot);
}

OpenFile* LookupHandle(FileHandle handle) {
  // With 32 slots from 5 on, handles 5 to 36 pass; 36 is slot 31.
  if (handle < kFirstHandle || handle >= kFirstHandle + kHandleCount) return nullptr;
  OpenFile* file = &handles[handle - kFirstHandle];
  return file->inUse ? file : nullptr;
}

uint16_t UseHandle(FileHandle handle, HandleUse use, OpenFile** file) {
  ActOnEndSignal();
  *file = LookupHandle(handle);
  if (*file == nullptr) return kDosInvalidHandle;
  if ((use == HandleUse::kRead && !(*file)->mayRead) || (use == HandleUse::kWrite && !(*file)->mayWrite))
    return kDosAccessDenied;
  return kDosOk;
}

bool SplitOpenMode(uint8_t mode, uint8_t* access, uint8_t* sharing) {
  *access = mode & 0x07;
  *sharing = mode & 0x70;
  // Mode 42h splits into access 2 and sharing 40h. Bit 3 is refused, but bit 7 is ignored, so C2h
  // passes as 42h does.
  return *access <= kAccessReadWrite && *sharing <= kShareDenyNone && (mode & 0x08) == 0;
}

void StartOpeningCall() {
  ActOnEndSignal();
  ++openCalls;
  // A hook that opens a file itself re-enters here and is counted too.
  if (openingHook != nullptr) openingHook(openingHookContext);
}

unsigned long DosOpenCalls() { return openCalls; }

void SetOpeningCallHook(OpeningCallHook hook, void* context) {
  openingHook = hook;
  openingHookContext = context;
}

void CloseAllHostFiles() {
  for (int i = 0; i < kHandleCount; ++i)
    if (handles[i].inUse) DosClose(static_cast<FileHandle>(kFirstHandle + i));
}

int OpenHostFileCount() {
  int count = 0;
  for (const OpenFile& file : handles) count += file.inUse ? 1 : 0;
  return count;
}

}  // namespace host
}  // namespace platform
