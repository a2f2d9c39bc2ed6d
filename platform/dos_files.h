// DOS file services (interrupt 21h handle functions) and the run time's
// record files on top of them. Every call gives an I/O result in DOS and
// run-time numbering (named in platform/dos_errors.h):
//   2 file not found, 3 path not found, 4 too many open files, 5 access
//   denied (also a directory, a read-only file opened for writing, or a
//   sharing conflict), 6 invalid handle, 12 invalid access code, 100 read
//   past end of file, 101 disk write error, 102 file not assigned, 103 file
//   not open.
// Names are DOS names: "\" or "/" separate directories, an optional drive
// letter and colon may lead, and names match without regard to case.
// Sharing modes hold as under SHARE: an open that conflicts with a handle
// already open on the file (in this program or another) is refused with 5;
// compatibility mode denies nothing to others but is refused like any other
// opener by their deny modes.
#pragma once
#include "platform/types.h"

namespace platform {

// File attribute bits as DOS reports them.
enum : uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolumeLabel = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

// Open-mode byte (AL of DOS function 3Dh): access in bits 0-2, sharing mode
// in bits 4-6.
enum : uint8_t {
  kAccessRead = 0x00,
  kAccessWrite = 0x01,
  kAccessReadWrite = 0x02,
  kShareCompat = 0x00,
  kShareDenyAll = 0x10,
  kShareDenyWrite = 0x20,
  kShareDenyRead = 0x30,
  kShareDenyNone = 0x40,
};

typedef uint16_t FileHandle;

// Whether a directory name that ends in `ch` already has its closing
// separator, so a file name can follow it directly: "\" on DOS, where the
// BBS names its home directory that way; on the host also "/", the
// separator of the host's own paths.
bool EndsInSeparator(char ch);

// --- DOS handle functions ---------------------------------------------------
uint16_t DosGetAttributes(const char* name, uint16_t length, uint8_t* attributes);
// Creates or empties a file; opened for reading and writing, compatibility mode.
uint16_t DosCreate(const char* name, uint16_t length, FileHandle* handle);
// Creates a file only when none of that name exists (80, file exists,
// otherwise), in one step: no other program can make the file between a
// look and the create. Opened as DosCreate opens it.
uint16_t DosCreateNew(const char* name, uint16_t length, FileHandle* handle);
uint16_t DosOpen(const char* name, uint16_t length, uint8_t mode, FileHandle* handle);
// Read and write report in `done` how many bytes moved; the end of the file
// or a failure of the medium (a full disk) shows only as a smaller count.
// A write of 0 bytes sets the file's size to the current position, as DOS.
uint16_t DosRead(FileHandle handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t DosWrite(FileHandle handle, const void* buffer, uint16_t count, uint16_t* done);
// Moves to `position` bytes from the start of the file.
uint16_t DosSeek(FileHandle handle, uint32_t position);
// Moves to the end of the file; `position` gets its size.
uint16_t DosSeekEnd(FileHandle handle, uint32_t* position);
uint16_t DosClose(FileHandle handle);
// Refused with 5 for a read-only file and for one that any handle holds open.
uint16_t DosErase(const char* name, uint16_t length);

// --- the run time's files -----------------------------------------------------
// A file of fixed-size records, as the run time's untyped and typed files.
// Operations never end the program: each leaves its I/O result (0 on
// success), which IoResult() returns and clears. An operation on a file that
// is not open gives 103 and does nothing; FileAssign (no I/O, the result is
// left alone), FileReset, FileRewrite and FileErase work on closed files,
// and the last three give 102 for a file bound to no name. A record size of
// 0 means 128-byte records, as for the run time's untyped files.
struct RecordFile {
  FileHandle handle;
  uint16_t recordSize;
  bool open;
  char name[80];  // bound name, NUL-terminated, at most 79 characters
  uint8_t nameLength;
};

// Binds a name to the file (the run time's Assign); cut at 79 characters.
// Like Assign it starts the record afresh, closed, and closes nothing.
void FileAssign(RecordFile& file, const char* name, uint16_t length);
// Opens the existing file with the current file mode (FileReset) or creates it
// anew, emptied (FileRewrite). A file still open is closed first.
void FileReset(RecordFile& file, uint16_t recordSize);
void FileRewrite(RecordFile& file, uint16_t recordSize);
// Reads or writes `count` whole records; a short read gives 100, a short write 101.
void FileBlockRead(RecordFile& file, void* buffer, uint16_t count);
void FileBlockWrite(RecordFile& file, const void* buffer, uint16_t count);
// Positions at record `record` (counted from 0).
void FileSeek(RecordFile& file, uint32_t record);
void FileClose(RecordFile& file);
void FileErase(RecordFile& file);

// The I/O result of the last operation, cleared by reading it.
uint16_t IoResult();
void SetIoResult(uint16_t code);

// Open mode that FileReset uses (the run time's FileMode); 2 at start.
uint8_t GetFileMode();
void SetFileMode(uint8_t mode);

}  // namespace platform
