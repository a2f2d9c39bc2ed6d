// The DOS handle functions through interrupt 21h. A failed call comes back
// with the carry flag set and DOS's error number in AX, which is the I/O
// result as it stands, except that SHARE's sharing and lock violations are
// reported as access denied, as the run time's callers expect.
#include "platform/dos_files.h"

#include "platform/dos/dos_name_and_result.h"
#include "platform/dos/dos_platform.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

struct DosName {
  char text[kMaxDosName + 1];
};

uint16_t Call(Registers& r) {
  CallInterrupt(0x21, r);
  if ((r.flags & dos::kCarryFlag) == 0) return 0;
  return DosCallError(r.ax);
}

uint16_t CallWithName(uint16_t ax, const char* name, uint16_t length, Registers& r) {
  DosName dosName;
  if (!CopyDosName(name, length, dosName.text)) return kDosPathNotFound;
  r = dos::DosRegisters(ax);
  r.dx = dos::OffsetOf(dosName.text);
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
  Registers r;
  DosName dosName;
  if (!CopyDosName(name, length, dosName.text)) return kDosPathNotFound;
  r = dos::DosRegisters(ax);
  r.cx = 0;  // normal attributes
  r.dx = dos::OffsetOf(dosName.text);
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
  Registers r = dos::DosRegisters(0x3F00);
  r.bx = handle;
  r.cx = count;
  r.dx = dos::OffsetOf(buffer);
  uint16_t result = Call(r);
  *done = result == 0 ? r.ax : 0;
  return result;
}

uint16_t DosWrite(FileHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  Registers r = dos::DosRegisters(0x4000);
  r.bx = handle;
  r.cx = count;
  r.dx = dos::OffsetOf(buffer);
  uint16_t result = Call(r);
  *done = result == 0 ? r.ax : 0;
  return result;
}

uint16_t DosSeek(FileHandle handle, uint32_t position) {
  Registers r = dos::DosRegisters(0x4200);
  r.bx = handle;
  r.cx = static_cast<uint16_t>(position >> 16);
  r.dx = static_cast<uint16_t>(position);
  return Call(r);
}

uint16_t DosSeekEnd(FileHandle handle, uint32_t* position) {
  // Function 42h from the end (AL 2), no distance: DX:AX is the size.
  Registers r = dos::DosRegisters(0x4202);
  r.bx = handle;
  r.cx = 0;
  r.dx = 0;
  uint16_t result = Call(r);
  if (result == 0) *position = static_cast<uint32_t>(r.dx) << 16 | r.ax;
  return result;
}

uint16_t DosClose(FileHandle handle) {
  Registers r = dos::DosRegisters(0x3E00);
  r.bx = handle;
  return Call(r);
}

uint16_t DosErase(const char* name, uint16_t length) {
  Registers r;
  return CallWithName(0x4100, name, length, r);
}

}  // namespace platform
