// The DOS handle calls on every operating system the host runs on: the
// opening calls' checks, the handle's checks, and reads and writes carried
// on until the count is met, over the operating system's own file calls
// (os_files.h).
#include "platform/dos_errors.h"
#include "platform/dos_files.h"
#include "platform/host/dos_handles.h"
#include "platform/host/os_files.h"

namespace platform {

bool EndsInSeparator(char ch) { return ch == '\\' || ch == '/'; }

uint16_t DosCreate(const char* name, uint16_t length, FileHandle* handle) {
  host::StartOpeningCall();
  return host::OsOpenDosName(name, length, kAccessReadWrite, kShareCompat, host::Opening::kCreate, handle);
}

uint16_t DosCreateNew(const char* name, uint16_t length, FileHandle* handle) {
  host::StartOpeningCall();
  return host::OsOpenDosName(name, length, kAccessReadWrite, kShareCompat, host::Opening::kCreateNew, handle);
}

uint16_t DosOpen(const char* name, uint16_t length, uint8_t mode, FileHandle* handle) {
  host::StartOpeningCall();
  uint8_t access = 0, sharing = 0;
  if (!host::SplitOpenMode(mode, &access, &sharing)) return kDosInvalidAccess;
  return host::OsOpenDosName(name, length, access, sharing, host::Opening::kExisting, handle);
}

uint16_t DosRead(FileHandle handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  host::OpenFile* file = nullptr;
  if (uint16_t error = host::UseHandle(handle, host::HandleUse::kRead, &file); error != kDosOk) return error;
  // A failing medium shows as a short read, which the caller sees as the end
  // of the data.
  char* bytes = static_cast<char*>(buffer);
  while (*done < count) {
    long n = host::OsReadFile(file->native, bytes + *done, static_cast<uint16_t>(count - *done));
    if (n <= 0) break;
    *done = static_cast<uint16_t>(*done + n);
  }
  return kDosOk;
}

uint16_t DosWrite(FileHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  host::OpenFile* file = nullptr;
  if (uint16_t error = host::UseHandle(handle, host::HandleUse::kWrite, &file); error != kDosOk) return error;
  // DOS function 40h with no bytes sets the file's size to the position.
  if (count == 0) return host::OsEndFileHere(file->native) ? kDosOk : kDosAccessDenied;
  // A full disk or another failure of the medium shows as fewer bytes
  // written; the caller decides what that means.
  const char* bytes = static_cast<const char*>(buffer);
  while (*done < count) {
    long n = host::OsWriteFile(file->native, bytes + *done, static_cast<uint16_t>(count - *done));
    if (n <= 0) break;
    *done = static_cast<uint16_t>(*done + n);
  }
  return kDosOk;
}

uint16_t DosSeek(FileHandle handle, uint32_t position) {
  host::OpenFile* file = nullptr;
  if (uint16_t error = host::UseHandle(handle, host::HandleUse::kAny, &file); error != kDosOk) return error;
  return host::OsSeekFile(file->native, position) ? kDosOk : kDosAccessDenied;
}

uint16_t DosSeekEnd(FileHandle handle, uint32_t* position) {
  host::OpenFile* file = nullptr;
  if (uint16_t error = host::UseHandle(handle, host::HandleUse::kAny, &file); error != kDosOk) return error;
  return host::OsSeekFileEnd(file->native, position) ? kDosOk : kDosAccessDenied;
}

uint16_t DosClose(FileHandle handle) {
  host::OpenFile* file = nullptr;
  if (uint16_t error = host::UseHandle(handle, host::HandleUse::kAny, &file); error != kDosOk) return error;
  host::OsCloseFile(file->native);  // the handle's sharing ends with it
  *file = host::OpenFile{};
  return kDosOk;
}

}  // namespace platform
