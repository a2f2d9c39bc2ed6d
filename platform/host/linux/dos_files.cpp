// The DOS handle functions on the host's POSIX file system.
//
// Names: DOS names are mapped to host paths by ResolveDosName (drive letters
// through GANTRY_DRIVE_<letter>, both slashes separate directories, every
// component looked up without regard to case, as DOS finds PCEDOOR.DA1 when
// the host keeps pcedoor.da1).
//
// Sharing: DOS with SHARE loaded refuses an open whose access or sharing mode
// conflicts with a handle already open on the file, in this process or any
// other. The host keeps that bookkeeping in Linux open-file-description
// locks: every handle holds a shared lock on one marker byte for each thing
// it does or denies (reads, writes, denies reading, denies writing). The
// marker bytes lie far beyond any real data, so they never get in the way of
// the file's own contents or of byte-range locks a program takes itself. The
// locks belong to the handle's own open file description, so two handles of
// one process conflict just as two processes do, and they vanish with the
// handle or the process that holds them.
//
// Signals: as DOS looks for Ctrl-Break at its calls, each call here is a
// point where a signal that ends the run (end_signals.h) ends it.
//
// An opener first takes its markers and only then looks for conflicting
// markers held by others. Two openers racing on the same file may thus both
// be refused (the kit retries), but never both admitted in a conflict.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/host/dos_handles.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_files.h"
#include "platform/host/os_files.h"

namespace platform {
namespace {

// --- names --------------------------------------------------------------------

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// The entry of `directory` named `component`: the exact name when it exists,
// else the first (in byte order, so the choice is stable) entry whose name
// differs only in case. Empty when nothing matches.
std::string FindEntry(const std::string& directory, const std::string& component) {
  std::string exact = directory + "/" + component;
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) return component;
  std::string best;
  DIR* dir = opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return best;
  while (struct dirent* entry = readdir(dir)) {
    if (SameNameIgnoringCase(component, entry->d_name) && (best.empty() || best > entry->d_name))
      best = entry->d_name;
  }
  closedir(dir);
  return best;
}

struct ResolvedName {
  std::string path;
  bool exists = false;
};

// Splits a DOS name into its host starting directory and components, then
// walks them. Directories on the way must exist (else 3); the last component
// may be missing, in which case the path keeps it as given.
uint16_t Resolve(const std::string& dosName, ResolvedName* out) {
  std::string name = dosName.substr(0, dosName.find('\0'));
  if (name.empty()) return kDosFileNotFound;

  std::string directory;  // host directory the walk starts in, without a trailing "/"
  size_t pos = 0;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    std::string variable = std::string("GANTRY_DRIVE_") + FoldCase(name[0]);
    const char* root = std::getenv(variable.c_str());
    if (root == nullptr || root[0] == 0) return kDosPathNotFound;
    directory = root;
    while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    if (directory == "/") directory.clear();
    pos = 2;
  } else if (IsSeparator(name[0])) {
    directory.clear();  // the host root
  } else {
    directory = ".";
  }

  std::vector<std::string> components;
  std::string current;
  for (size_t i = pos; i < name.size(); ++i) {
    if (IsSeparator(name[i])) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += name[i];
    }
  }
  // A name that ends in a separator (or is only a drive) names no file.
  if (current.empty()) return kDosPathNotFound;
  components.push_back(current);

  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::string found = FindEntry(directory, components[i]);
    if (found.empty()) return kDosPathNotFound;
    directory += "/" + found;
    struct stat info;
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kDosPathNotFound;
  }
  std::string found = FindEntry(directory, components.back());
  out->exists = !found.empty();
  out->path = directory + "/" + (found.empty() ? components.back() : found);
  return kDosOk;
}

uint16_t Resolve(const char* name, uint16_t length, ResolvedName* out) {
  return Resolve(std::string(name, length), out);
}

uint16_t ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    default:
      return kDosAccessDenied;
  }
}

// DOS's read-only attribute, taken from the write permission bits that apply
// to this process (owner, group or others). The super-user's power to write
// anyway does not count: DOS refuses to write a read-only file to everyone.
bool IsReadOnly(const struct stat& info) {
  mode_t bit = S_IWOTH;
  if (info.st_uid == geteuid())
    bit = S_IWUSR;
  else if (info.st_gid == getegid())
    bit = S_IWGRP;
  return (info.st_mode & bit) == 0;
}

// --- sharing markers ------------------------------------------------------------

// Marker bytes, one per thing a handle does or denies.
constexpr off_t kMarkerBase = static_cast<off_t>(1) << 62;
enum Marker { kReading = 0, kWriting = 1, kDeniesReading = 2, kDeniesWriting = 3 };

struct ShareNeeds {
  bool reads;
  bool writes;
  bool deniesReading;
  bool deniesWriting;
};

// A lock of the one byte that stands for `marker`.
struct flock MarkerLock(short type, Marker marker) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + marker;
  lock.l_len = 1;
  return lock;
}

bool TakeMarker(int fd, Marker marker) {
  struct flock lock = MarkerLock(F_RDLCK, marker);
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// True when an open file description other than fd's holds the marker.
bool OthersHoldMarker(int fd, Marker marker) {
  struct flock lock = MarkerLock(F_WRLCK, marker);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
  return lock.l_type != F_UNLCK;
}

// Takes the markers of `needs` on fd, then tests them against the other
// holders. A file system without locks cannot share-check; it admits all.
bool AdmitSharing(int fd, const ShareNeeds& needs) {
  if (needs.reads) TakeMarker(fd, kReading);
  if (needs.writes) TakeMarker(fd, kWriting);
  if (needs.deniesReading) TakeMarker(fd, kDeniesReading);
  if (needs.deniesWriting) TakeMarker(fd, kDeniesWriting);
  if (needs.reads && OthersHoldMarker(fd, kDeniesReading)) return false;
  if (needs.writes && OthersHoldMarker(fd, kDeniesWriting)) return false;
  if (needs.deniesReading && OthersHoldMarker(fd, kReading)) return false;
  if (needs.deniesWriting && OthersHoldMarker(fd, kWriting)) return false;
  return true;
}

bool AnyoneHoldsFile(int fd) {
  for (Marker m : {kReading, kWriting, kDeniesReading, kDeniesWriting})
    if (OthersHoldMarker(fd, m)) return true;
  return false;
}

using host::Opening;

// Opens the resolved file (an existing one, one made or emptied, or one made
// only when none exists) with DOS access and sharing and enters it in the
// handle table. A create empties an existing file only after its sharing has
// been admitted, so a file that another handle denies writing to is refused
// and keeps its contents.
uint16_t OpenResolved(const ResolvedName& name, uint8_t access, uint8_t sharing, Opening opening,
                      FileHandle* handle) {
  bool create = opening != Opening::kExisting;
  int slot = host::FreeHandleSlot();
  if (slot < 0) return kDosTooManyOpenFiles;

  bool mayRead = access == kAccessRead || access == kAccessReadWrite;
  bool mayWrite = access == kAccessWrite || access == kAccessReadWrite;
  if (name.exists && opening == Opening::kCreateNew) return kDosFileExists;
  if (name.exists) {
    struct stat info;
    if (stat(name.path.c_str(), &info) != 0) return ErrorFromErrno(errno);
    if (S_ISDIR(info.st_mode)) return kDosAccessDenied;
    // Opening a FIFO for reading waits for a writer, and a socket cannot be
    // opened at all: neither is there for a DOS program.
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return kDosFileNotFound;
    if (mayWrite && IsReadOnly(info)) return kDosAccessDenied;
  } else if (!create) {
    return kDosFileNotFound;
  }

  // A write-only handle is opened for reading too: the shared marker locks
  // need a readable descriptor. The handle itself still refuses to read.
  int flags = (mayWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (create) flags |= O_CREAT;
  // One step, as DOS's create-new: a file another program made since the
  // name was resolved is found here, never emptied.
  if (opening == Opening::kCreateNew) flags |= O_EXCL;
  int fd = open(name.path.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST) return kDosFileExists;
  if (fd < 0) return ErrorFromErrno(errno);

  ShareNeeds needs{mayRead, mayWrite, false, false};
  switch (sharing) {
    case kShareDenyAll:
      needs.deniesReading = needs.deniesWriting = true;
      break;
    case kShareDenyWrite:
      needs.deniesWriting = true;
      break;
    case kShareDenyRead:
      needs.deniesReading = true;
      break;
    default:  // compatibility and deny none deny nothing to others
      break;
  }
  if (!AdmitSharing(fd, needs)) {
    close(fd);
    return kDosAccessDenied;
  }
  if (opening == Opening::kCreate) {
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size != 0 && ftruncate(fd, 0) != 0) {
      close(fd);
      return kDosAccessDenied;
    }
  }
  *handle = host::EnterHandle(slot, host::OpenFile{true, fd, mayRead, mayWrite});
  return kDosOk;
}

// Where DosGetAttributes and DosErase start (a signal may end the run
// there): the name resolved, 2 when nothing has it.
uint16_t ResolveExisting(const char* name, uint16_t length, ResolvedName* resolved) {
  host::ActOnEndSignal();
  uint16_t error = Resolve(name, length, resolved);
  if (error != kDosOk) return error;
  return resolved->exists ? static_cast<uint16_t>(kDosOk) : static_cast<uint16_t>(kDosFileNotFound);
}

}  // namespace

uint16_t DosGetAttributes(const char* name, uint16_t length, uint8_t* attributes) {
  ResolvedName resolved;
  if (uint16_t error = ResolveExisting(name, length, &resolved); error != kDosOk) return error;
  struct stat info;
  if (stat(resolved.path.c_str(), &info) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(info.st_mode)) {
    *attributes = kAttrDirectory;
  } else if (!S_ISREG(info.st_mode)) {
    // A FIFO, a device or a socket is no file a DOS program could find
    // there; reading one could wait for ever.
    return kDosFileNotFound;
  } else {
    *attributes = static_cast<uint8_t>(kAttrArchive | (IsReadOnly(info) ? kAttrReadOnly : 0));
  }
  return kDosOk;
}

uint16_t DosErase(const char* name, uint16_t length) {
  ResolvedName resolved;
  if (uint16_t error = ResolveExisting(name, length, &resolved); error != kDosOk) return error;
  struct stat info;
  if (lstat(resolved.path.c_str(), &info) != 0) return ErrorFromErrno(errno);
  if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return kDosAccessDenied;
  // As with SHARE, a file that any handle holds open cannot be erased.
  int fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    bool held = AnyoneHoldsFile(fd);
    close(fd);
    if (held) return kDosAccessDenied;
  }
  if (unlink(resolved.path.c_str()) != 0) return ErrorFromErrno(errno);
  return kDosOk;
}

namespace host {

uint16_t OsOpenDosName(const char* name, uint16_t length, uint8_t access, uint8_t sharing, Opening opening,
                       FileHandle* handle) {
  ResolvedName resolved;
  uint16_t error = Resolve(name, length, &resolved);
  if (error != kDosOk) return error;
  return OpenResolved(resolved, access, sharing, opening, handle);
}

long OsReadFile(intptr_t native, void* buffer, uint16_t count) {
  ssize_t n;
  do {
    n = read(static_cast<int>(native), buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

long OsWriteFile(intptr_t native, const void* buffer, uint16_t count) {
  ssize_t n;
  do {
    n = write(static_cast<int>(native), buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool OsEndFileHere(intptr_t native) {
  // A descriptor that cannot be truncated (EINVAL: not a regular file) has
  // no size to set.
  off_t position = lseek(static_cast<int>(native), 0, SEEK_CUR);
  return position < 0 || ftruncate(static_cast<int>(native), position) == 0 || errno == EINVAL;
}

bool OsSeekFile(intptr_t native, uint32_t position) {
  return lseek(static_cast<int>(native), static_cast<off_t>(position), SEEK_SET) >= 0;
}

bool OsSeekFileEnd(intptr_t native, uint32_t* size) {
  off_t end = lseek(static_cast<int>(native), 0, SEEK_END);
  if (end < 0) return false;
  *size = static_cast<uint32_t>(end);
  return true;
}

// Closing the descriptor releases the handle's sharing markers with it.
void OsCloseFile(intptr_t native) { close(static_cast<int>(native)); }

int ResolveDosName(const std::string& dosName, std::string* hostPath) {
  ResolvedName resolved;
  uint16_t error = Resolve(dosName, &resolved);
  if (error == kDosOk) *hostPath = resolved.path;
  return error;
}

}  // namespace host
}  // namespace platform
