// The run time's record files on the DOS handle functions. The same source
// serves the host and DOS: it reaches the machine only through
// platform/dos_files.h.
//
// Unlike the run time, no operation ends the program and a pending I/O
// result does not block the next operation: each operation leaves its own
// result, which the caller takes with IoResult().
#include "platform/dos_errors.h"
#include "platform/dos_files.h"

namespace platform {
namespace {

// Untyped files opened without a record size use 128-byte records.
constexpr uint16_t kDefaultRecordSize = 128;
constexpr uint8_t kMaxNameLength = 79;
// Largest piece handed to one DOS read or write: a whole segment less a
// paragraph, so a buffer never wraps within one call.
constexpr uint16_t kMaxTransfer = 0xFFF0;

uint16_t ioResult = 0;
uint8_t fileMode = kAccessReadWrite;

// Runs the operation only on an open file; else leaves 103.
bool RequireOpen(const RecordFile& file) {
  if (file.open) return true;
  ioResult = kDosFileNotOpen;
  return false;
}

// Closes an open file before it is opened again, as the run time does.
void CloseIfOpen(RecordFile& file) {
  if (file.open) DosClose(file.handle);
  file.open = false;
}

void Opened(RecordFile& file, uint16_t result, FileHandle handle, uint16_t recordSize) {
  ioResult = result;
  if (result != 0) return;
  file.handle = handle;
  file.recordSize = recordSize == 0 ? kDefaultRecordSize : recordSize;
  file.open = true;
}

uint16_t Chunk(uint32_t left) { return left > kMaxTransfer ? kMaxTransfer : static_cast<uint16_t>(left); }

}  // namespace

void FileAssign(RecordFile& file, const char* name, uint16_t length) {
  // As the run time's Assign, this starts the file record afresh: a file
  // still open when it is bound anew stays open on its DOS handle, unreached.
  // Closing it here instead would trust the state of a record never used.
  uint8_t n = length > kMaxNameLength ? kMaxNameLength : static_cast<uint8_t>(length);
  for (uint8_t i = 0; i < n; ++i) file.name[i] = name[i];
  file.name[n] = 0;
  file.nameLength = n;
  file.handle = 0;
  file.recordSize = kDefaultRecordSize;
  file.open = false;
}

void FileReset(RecordFile& file, uint16_t recordSize) {
  CloseIfOpen(file);
  if (file.nameLength == 0) {
    ioResult = kDosFileNotAssigned;
    return;
  }
  FileHandle handle = 0;
  uint16_t result = DosOpen(file.name, file.nameLength, fileMode, &handle);
  Opened(file, result, handle, recordSize);
}

void FileRewrite(RecordFile& file, uint16_t recordSize) {
  CloseIfOpen(file);
  if (file.nameLength == 0) {
    ioResult = kDosFileNotAssigned;
    return;
  }
  FileHandle handle = 0;
  uint16_t result = DosCreate(file.name, file.nameLength, &handle);
  Opened(file, result, handle, recordSize);
}

void FileBlockRead(RecordFile& file, void* buffer, uint16_t count) {
  if (!RequireOpen(file)) return;
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  uint32_t left = static_cast<uint32_t>(count) * file.recordSize;
  while (left != 0) {
    uint16_t piece = Chunk(left);
    uint16_t done = 0;
    uint16_t result = DosRead(file.handle, bytes, piece, &done);
    if (result != 0) {
      ioResult = result;
      return;
    }
    if (done != piece) {
      ioResult = kDosReadPastEnd;
      return;
    }
    bytes += piece;
    left -= piece;
  }
  ioResult = 0;
}

void FileBlockWrite(RecordFile& file, const void* buffer, uint16_t count) {
  if (!RequireOpen(file)) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  uint32_t left = static_cast<uint32_t>(count) * file.recordSize;
  // No records means no DOS call: a write of no bytes would cut the file.
  while (left != 0) {
    uint16_t piece = Chunk(left);
    uint16_t done = 0;
    uint16_t result = DosWrite(file.handle, bytes, piece, &done);
    if (result != 0) {
      ioResult = result;
      return;
    }
    if (done != piece) {
      ioResult = kDosDiskWriteError;
      return;
    }
    bytes += piece;
    left -= piece;
  }
  ioResult = 0;
}

void FileSeek(RecordFile& file, uint32_t record) {
  if (!RequireOpen(file)) return;
  ioResult = DosSeek(file.handle, record * file.recordSize);
}

void FileClose(RecordFile& file) {
  if (!RequireOpen(file)) return;
  ioResult = DosClose(file.handle);
  file.open = false;
}

void FileErase(RecordFile& file) {
  if (file.nameLength == 0) {
    ioResult = kDosFileNotAssigned;
    return;
  }
  ioResult = DosErase(file.name, file.nameLength);
}

uint16_t IoResult() {
  uint16_t result = ioResult;
  ioResult = 0;
  return result;
}

void SetIoResult(uint16_t code) { ioResult = code; }

uint8_t GetFileMode() { return fileMode; }
void SetFileMode(uint8_t mode) { fileMode = mode; }

}  // namespace platform
