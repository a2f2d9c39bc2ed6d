// What the DOS file services take from the operating system: how a DOS name
// opens there, and reading, writing, seeking and closing its own handles.
// Each operating system the host runs on implements these
// (platform/host/linux/, platform/host/windows/); the DOS handle calls over
// them (dos_file_calls.cpp) are the same on every one.
#pragma once
#include <cstdint>

#include "platform/dos_files.h"

namespace platform {
namespace host {

// What an opening call does with the name: open what is there, create or
// empty it, or create it only when it is missing.
enum class Opening { kExisting, kCreate, kCreateNew };

// Opens the file a DOS name names with DOS access and sharing and enters it
// in the handle table (dos_handles.h); the DOS error when it is refused.
uint16_t OsOpenDosName(const char* name, uint16_t length, uint8_t access, uint8_t sharing, Opening opening,
                       FileHandle* handle);

// The bytes one read or write moved: 0 at the end of the file (or for a
// medium that takes no more), negative for a failure.
long OsReadFile(intptr_t native, void* buffer, uint16_t count);
long OsWriteFile(intptr_t native, const void* buffer, uint16_t count);

// Makes the file end at the handle's position; false when it cannot.
bool OsEndFileHere(intptr_t native);
bool OsSeekFile(intptr_t native, uint32_t position);
// Moves to the end of the file and gives its size there.
bool OsSeekFileEnd(intptr_t native, uint32_t* size);
void OsCloseFile(intptr_t native);

}  // namespace host
}  // namespace platform
