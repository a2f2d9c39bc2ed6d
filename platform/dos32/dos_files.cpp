// The DOS handle functions through interrupt 21h in real mode: names and
// data pass through the transfer buffer below 1 MiB, reads and writes in
// pieces of its size. Errors are numbered as DOS numbers them, SHARE's
// sharing and lock violations reported as access denied.
#include "platform/dos_files.h"

#include "platform/dos/dos_name_and_result.h"
#include "platform/dos32/dos32_platform.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

// The name into the transfer buffer; false for a name DOS cannot take.
bool PutName(const char* name, uint16_t length) {
  return CopyDosName(name, length, reinterpret_cast<char*>(dos32::TransferBuffer()));
}

// DS:DX at the transfer buffer.
Registers TransferRegisters(uint16_t ax) {
  Registers r{};
  r.ax = ax;
  r.ds = dos32::Loader().transferSegment;
  r.es = r.ds;
  r.dx = 0;
  return r;
}

uint16_t Call(Registers& r) {
  dos32::RealModeInterrupt(0x21, r);
  if ((r.flags & dos32::kCarryFlag) == 0) return 0;
  return DosCallError(r.ax);
}

uint16_t CallWithName(uint16_t ax, const char* name, uint16_t length, Registers& r) {
  if (!PutName(name, length)) return kDosPathNotFound;
  r = TransferRegisters(ax);
  return Call(r);
}

}  // namespace

bool EndsInSeparator(char ch) { return ch == '\\'; }

uint16_t DosGetAttributes(const char* name, uint16_t length, uint8_t* attributes) {
  Registers r;
  uint16_t result = CallWithName(0x4300, name, length, r);
  if (result == 0) *attributes = static_cast<uint8_t>(r.cx);
  return result;
}

namespace {

// Function 3Ch (create or empty) or 5Bh (create only a new file).
uint16_t Create(uint16_t ax, const char* name, uint16_t length, FileHandle* handle) {
  if (!PutName(name, length)) return kDosPathNotFound;
  Registers r = TransferRegisters(ax);
  r.cx = 0;  // normal attributes
  uint16_t result = Call(r);
  if (result == 0) *handle = r.ax;
  return result;
}

}  // namespace

uint16_t DosCreate(const char* name, uint16_t length, FileHandle* handle) {
  return Create(0x3C00, name, length, handle);
}

uint16_t DosCreateNew(const char* name, uint16_t length, FileHandle* handle) {
  return Create(0x5B00, name, length, handle);
}

uint16_t DosOpen(const char* name, uint16_t length, uint8_t mode, FileHandle* handle) {
  Registers r;
  uint16_t result = CallWithName(static_cast<uint16_t>(0x3D00 | mode), name, length, r);
  if (result == 0) *handle = r.ax;
  return result;
}

uint16_t DosRead(FileHandle handle, void* buffer, uint16_t count, uint16_t* done) {
  uint8_t* to = static_cast<uint8_t*>(buffer);
  uint16_t total = 0;
  // Piece by piece until the count is met or a piece comes back short (the
  // end of the file).
  while (total < count) {
    uint16_t piece = static_cast<uint16_t>(count - total);
    if (piece > dos32::Loader().transferSize) piece = dos32::Loader().transferSize;
    Registers r = TransferRegisters(0x3F00);
    r.bx = handle;
    r.cx = piece;
    uint16_t result = Call(r);
    if (result != 0) {
      *done = total;
      return result;
    }
    __builtin_memcpy(to + total, dos32::TransferBuffer(), r.ax);
    total = static_cast<uint16_t>(total + r.ax);
    if (r.ax < piece) break;
  }
  *done = total;
  return 0;
}

uint16_t DosWrite(FileHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  const uint8_t* from = static_cast<const uint8_t*>(buffer);
  uint16_t total = 0;
  // A write of 0 bytes goes to DOS as it is: it sets the file's size.
  do {
    uint16_t piece = static_cast<uint16_t>(count - total);
    if (piece > dos32::Loader().transferSize) piece = dos32::Loader().transferSize;
    __builtin_memcpy(dos32::TransferBuffer(), from + total, piece);
    Registers r = TransferRegisters(0x4000);
    r.bx = handle;
    r.cx = piece;
    uint16_t result = Call(r);
    if (result != 0) {
      *done = total;
      return result;
    }
    total = static_cast<uint16_t>(total + r.ax);
    if (r.ax < piece) break;  // the disk is full
  } while (total < count);
  *done = total;
  return 0;
}

uint16_t DosSeek(FileHandle handle, uint32_t position) {
  Registers r = TransferRegisters(0x4200);
  r.bx = handle;
  r.cx = static_cast<uint16_t>(position >> 16);
  r.dx = static_cast<uint16_t>(position);
  return Call(r);
}

uint16_t DosSeekEnd(FileHandle handle, uint32_t* position) {
  // Function 42h from the end (AL 2), no distance: DX:AX is the size.
  Registers r = TransferRegisters(0x4202);
  r.bx = handle;
  r.cx = 0;
  r.dx = 0;
  uint16_t result = Call(r);
  if (result == 0) *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return result;
}

uint16_t DosClose(FileHandle handle) {
  Registers r = TransferRegisters(0x3E00);
  r.bx = handle;
  return Call(r);
}

uint16_t DosErase(const char* name, uint16_t length) {
  Registers r;
  return CallWithName(0x4100, name, length, r);
}

}  // namespace platform
