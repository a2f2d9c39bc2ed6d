// The DOS handle functions on Windows files.
//
// Names: a DOS name is a Windows name already (drive letters, "\" or "/"
// between directories, no regard to case), so it is used as it stands.
//
// Sharing: Windows keeps the bookkeeping SHARE kept on DOS. A handle's
// access and sharing mode become CreateFile's access and share mode (deny
// all: nothing shared; deny write: reading shared; deny read: writing
// shared; deny none and compatibility: both), and an open that conflicts
// with a handle open on the file, in this process or another, fails with a
// sharing violation, DOS's 5. No handle shares deletion, so a file that any
// handle holds open cannot be erased, as with SHARE.
//
// Console events: as DOS looks for Ctrl-Break at its calls, each call here
// is a point where a console event that ends the run (end_signals.h) ends it.
#include "platform/dos_files.h"

#include <string>

#include "platform/dos_errors.h"
#include "platform/host/dos_handles.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/os_files.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A DOS name as a Windows one: what follows a NUL is no part of it. An
// empty name, or one that ends in a separator (or is only a drive), names
// no file.
uint16_t WindowsName(const char* name, uint16_t length, std::string* out) {
  std::string text(name, length);
  *out = text.substr(0, text.find('\0'));
  if (out->empty()) return kDosFileNotFound;
  if (IsSeparator(out->back()) || (out->size() == 2 && (*out)[1] == ':')) return kDosPathNotFound;
  return kDosOk;
}

// Windows' error numbers for these are DOS's own (2, 3, 4, 5); whatever
// else refuses a file is an access denied.
uint16_t DosErrorOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
      return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyOpenFiles;
    default:
      return kDosAccessDenied;
  }
}

HANDLE FileOf(intptr_t native) { return reinterpret_cast<HANDLE>(native); }

DWORD ShareModeOf(uint8_t sharing) {
  switch (sharing) {
    case kShareDenyAll:
      return 0;
    case kShareDenyWrite:
      return FILE_SHARE_READ;
    case kShareDenyRead:
      return FILE_SHARE_WRITE;
    default:  // compatibility and deny none deny nothing to others
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
}

using host::Opening;

// Opens the file (an existing one, one made or emptied, or one made only
// when none exists) with DOS access and sharing and enters it in the handle
// table. A create empties an existing file only once its open was admitted,
// so a file that another handle denies writing to is refused and keeps its
// contents.
uint16_t OpenNamed(const std::string& name, uint8_t access, uint8_t sharing, Opening opening,
                   FileHandle* handle) {
  bool create = opening != Opening::kExisting;
  int slot = host::FreeHandleSlot();
  if (slot < 0) return kDosTooManyOpenFiles;
  bool mayRead = access == kAccessRead || access == kAccessReadWrite;
  bool mayWrite = access == kAccessWrite || access == kAccessReadWrite;
  DWORD rights = (mayRead ? GENERIC_READ : 0) | (mayWrite ? GENERIC_WRITE : 0);
  HANDLE file = CreateFileA(name.c_str(), rights, ShareModeOf(sharing), nullptr,
                            opening == Opening::kCreateNew ? CREATE_NEW
                            : create                       ? OPEN_ALWAYS
                                                           : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A directory opens for no one (access denied), as on DOS.
    DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS ? static_cast<uint16_t>(kDosFileExists) : DosErrorOf(error);
  }
  // A device (NUL, CON, a port) or a pipe is no file a DOS program finds.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return kDosFileNotFound;
  }
  if (create && !SetEndOfFile(file)) {
    CloseHandle(file);
    return kDosAccessDenied;
  }
  *handle =
      host::EnterHandle(slot, host::OpenFile{true, reinterpret_cast<intptr_t>(file), mayRead, mayWrite});
  return kDosOk;
}

// The Windows name of a DOS name and the attributes of what it names.
uint16_t Look(const char* name, uint16_t length, std::string* path, DWORD* found) {
  host::ActOnEndSignal();
  uint16_t error = WindowsName(name, length, path);
  if (error != kDosOk) return error;
  *found = GetFileAttributesA(path->c_str());
  return *found == INVALID_FILE_ATTRIBUTES ? DosErrorOf(GetLastError()) : static_cast<uint16_t>(kDosOk);
}

}  // namespace

uint16_t DosGetAttributes(const char* name, uint16_t length, uint8_t* attributes) {
  std::string path;
  DWORD found = 0;
  if (uint16_t error = Look(name, length, &path, &found); error != kDosOk) return error;
  if (found & FILE_ATTRIBUTE_DIRECTORY)
    *attributes = kAttrDirectory;
  else
    *attributes =
        static_cast<uint8_t>(kAttrArchive | ((found & FILE_ATTRIBUTE_READONLY) ? kAttrReadOnly : 0));
  return kDosOk;
}

uint16_t DosErase(const char* name, uint16_t length) {
  std::string path;
  DWORD found = 0;
  if (uint16_t error = Look(name, length, &path, &found); error != kDosOk) return error;
  if (found & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return kDosAccessDenied;
  if (!DeleteFileA(path.c_str())) return DosErrorOf(GetLastError());
  return kDosOk;
}

namespace host {

uint16_t OsOpenDosName(const char* name, uint16_t length, uint8_t access, uint8_t sharing, Opening opening,
                       FileHandle* handle) {
  std::string path;
  uint16_t error = WindowsName(name, length, &path);
  if (error != kDosOk) return error;
  return OpenNamed(path, access, sharing, opening, handle);
}

long OsReadFile(intptr_t native, void* buffer, uint16_t count) {
  DWORD n = 0;
  return ReadFile(FileOf(native), buffer, count, &n, nullptr) ? static_cast<long>(n) : -1;
}

long OsWriteFile(intptr_t native, const void* buffer, uint16_t count) {
  DWORD n = 0;
  return WriteFile(FileOf(native), buffer, count, &n, nullptr) ? static_cast<long>(n) : -1;
}

bool OsEndFileHere(intptr_t native) { return SetEndOfFile(FileOf(native)); }

bool OsSeekFile(intptr_t native, uint32_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return SetFilePointerEx(FileOf(native), to, nullptr, FILE_BEGIN);
}

bool OsSeekFileEnd(intptr_t native, uint32_t* size) {
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(FileOf(native), LARGE_INTEGER{}, &end, FILE_END)) return false;
  *size = static_cast<uint32_t>(end.QuadPart);
  return true;
}

// Closing the handle ends its sharing with it.
void OsCloseFile(intptr_t native) { CloseHandle(FileOf(native)); }

int ResolveDosName(const std::string& dosName, std::string* hostPath) {
  return WindowsName(dosName.data(), static_cast<uint16_t>(dosName.size()), hostPath);
}

}  // namespace host
}  // namespace platform
