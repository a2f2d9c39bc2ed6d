// The direct back end: cells written straight into video memory (B800h for
// the colour modes, B000h for mode 7); mode and cursor through the BIOS.
// VideoBackendFor picks it or the BIOS back end.
#include "platform/common/video_backend.h"
#include "platform/dos/video_bios.h"
#include "platform/machine.h"

namespace platform {
namespace dos {

extern const VideoBackend kBiosVideo;

namespace {

uint16_t CellOffset(uint8_t column, uint8_t row) {
  return static_cast<uint16_t>(VideoPageOffset() + ((row - 1) * BiosColumns() + (column - 1)) * 2);
}

void ReadCursor(uint8_t* column, uint8_t* row) { BiosReadCursor(column, row); }

uint8_t CellAttr(uint8_t column, uint8_t row) {
  return ReadFarByte(VideoSegment(), static_cast<uint16_t>(CellOffset(column, row) + 1));
}

void WriteCell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr) {
  WriteFarWord(VideoSegment(), CellOffset(column, row), static_cast<uint16_t>((attr << 8) | ch));
}

// Cells moved and filled with string instructions two cells a step (then
// the odd one, the carry of the halving): a scroll of the whole screen is
// 960 steps instead of a call per cell.
void MoveCells(uint16_t segment, uint16_t to, uint16_t from, uint16_t count) {
  __asm__ __volatile__(
      "pushw %%ds\n\tpushw %%es\n\tmovw %w3, %%ds\n\tmovw %w3, %%es\n\t"
      "shrw $1, %%cx\n\trep movsl\n\tadcw %%cx, %%cx\n\trep movsw\n\tpopw %%es\n\tpopw %%ds"
      : "+D"(to), "+S"(from), "+c"(count)
      : "r"(segment)
      : "memory", "cc");
}

void FillCells(uint16_t segment, uint16_t offset, uint16_t count, uint16_t cell) {
  uint32_t cells = cell * 0x00010001u;
  __asm__ __volatile__(
      "pushw %%es\n\tmovw %w2, %%es\n\t"
      "shrw $1, %%cx\n\trep stosl\n\tadcw %%cx, %%cx\n\trep stosw\n\tpopw %%es"
      : "+D"(offset), "+c"(count)
      : "r"(segment), "a"(cells)
      : "memory", "cc");
}

void FillRow(uint8_t row, uint8_t left, uint8_t right, uint8_t attr) {
  FillCells(VideoSegment(), CellOffset(left, row), static_cast<uint16_t>(right - left + 1),
            static_cast<uint16_t>((attr << 8) | ' '));
}

void FillArea(const VideoRect& area, uint8_t attr) {
  for (uint8_t row = area.top; row <= area.bottom; ++row) FillRow(row, area.left, area.right, attr);
}

// Rows that span the whole width lie back to back in video memory and move
// in one piece; a narrower window moves row by row.
void ScrollUp(const VideoRect& area, uint8_t fill) {
  uint16_t segment = VideoSegment();
  uint16_t width = static_cast<uint16_t>(area.right - area.left + 1);
  uint8_t pieces = static_cast<uint8_t>(area.bottom - area.top);
  uint16_t stride = static_cast<uint16_t>(BiosColumns() * 2);
  if (width * 2 == stride) {
    width = static_cast<uint16_t>(width * pieces);
    pieces = 1;
  }
  uint16_t to = CellOffset(area.left, area.top);
  for (; pieces > 0; --pieces) {
    MoveCells(segment, to, static_cast<uint16_t>(to + stride), width);
    to = static_cast<uint16_t>(to + stride);
  }
  FillRow(area.bottom, area.left, area.right, fill);
}

const VideoBackend kDirectVideo = {
    BiosVideoMode, ReadCursor, CellAttr,       BiosSetVideoMode, WriteCell,
    FillArea,      ScrollUp,   BiosMoveCursor, nullptr,
};

}  // namespace
}  // namespace dos

const VideoBackend& VideoBackendFor(bool direct) { return direct ? dos::kDirectVideo : dos::kBiosVideo; }

}  // namespace platform
