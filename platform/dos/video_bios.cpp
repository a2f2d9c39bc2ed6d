// The BIOS video services: mode, cursor and the video-memory geometry that
// the direct back end and the screen dump need, and the back end that draws
// through the BIOS alone (SetDirectVideo(false), the -D switch).
#include "platform/dos/video_bios.h"

#include "platform/common/video_backend.h"
#include "platform/machine.h"

namespace platform {
namespace dos {
namespace {

constexpr uint16_t kBiosData = 0x0040;

// Straight into INT 10h rather than through a register record, and one copy
// of it for every call: the record's way took 76 instructions a call of the
// program's own, and a record's set-up at every call site. Every other
// register is kept around the call, as the record's way keeps them, whatever
// the BIOS does with them and with the upper halves. Gives what the service
// answers in DX (upper half) and AX (lower half).
__attribute__((noinline)) uint32_t Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  __asm__ __volatile__(
      "pushl %%ebp\n\tpushl %%esi\n\tpushl %%edi\n\tint $0x10\n\tpopl %%edi\n\tpopl %%esi\n\tpopl %%ebp"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
      :
      : "memory", "cc");
  return static_cast<uint32_t>(dx) << 16 | ax;
}

uint16_t Position(uint8_t column, uint8_t row) {
  return static_cast<uint16_t>(((row - 1) << 8) | (column - 1));
}

}  // namespace

uint8_t BiosVideoMode() { return static_cast<uint8_t>(Video(0x0F00) & 0x7F); }

void BiosSetVideoMode(uint8_t mode) { Video(mode); }

uint8_t BiosActivePage() { return ReadFarByte(kBiosData, 0x62); }

void BiosReadCursor(uint8_t* column, uint8_t* row) {
  uint16_t position =
      static_cast<uint16_t>(Video(0x0300, static_cast<uint16_t>(BiosActivePage() << 8)) >> 16);
  *column = static_cast<uint8_t>((position & 0xFF) + 1);
  *row = static_cast<uint8_t>((position >> 8) + 1);
}

// Called after every character drawn, so with INT 10h in place rather than
// through the shared call: that way DROPSHIM's help screen took 7,000
// instructions more. Every register is kept around the call.
void BiosMoveCursor(uint8_t column, uint8_t row) {
  __asm__ __volatile__("pushal\n\tint $0x10\n\tpopal"
                       :
                       : "a"(0x0200), "b"(static_cast<uint16_t>(BiosActivePage() << 8)),
                         "d"(Position(column, row))
                       : "memory", "cc");
}

uint8_t BiosColumns() { return static_cast<uint8_t>(ReadFarWord(kBiosData, 0x4A)); }

uint16_t VideoSegment() { return ReadFarByte(kBiosData, 0x49) == 7 ? 0xB000 : 0xB800; }

uint16_t VideoPageOffset() { return ReadFarWord(kBiosData, 0x4E); }

namespace {

void WriteCell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr) {
  BiosMoveCursor(column, row);
  Video(static_cast<uint16_t>(0x0900 | ch), static_cast<uint16_t>((BiosActivePage() << 8) | attr), 1);
}

void Scroll(uint8_t lines, const VideoRect& area, uint8_t attr) {
  Video(static_cast<uint16_t>(0x0600 | lines), static_cast<uint16_t>(attr << 8),
        Position(area.left, area.top), Position(area.right, area.bottom));
}

// AL = 0 blanks the whole area.
void FillArea(const VideoRect& area, uint8_t attr) { Scroll(0, area, attr); }

void ScrollUp(const VideoRect& area, uint8_t fill) { Scroll(1, area, fill); }

}  // namespace

// The adapter's state at the start is read through the direct back end.
extern const VideoBackend kBiosVideo = {
    nullptr, nullptr, nullptr, BiosSetVideoMode, WriteCell, FillArea, ScrollUp, BiosMoveCursor, nullptr,
};

}  // namespace dos
}  // namespace platform
