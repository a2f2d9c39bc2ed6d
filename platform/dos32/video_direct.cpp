// The direct back end in protected mode: cells written straight into video
// memory at its flat address (B8000h for the colour modes, B0000h for mode
// 7); mode and cursor through the BIOS. VideoBackendFor picks it or the
// BIOS back end.
#include "platform/common/video_backend.h"
#include "platform/dos/video_bios.h"
#include "platform/dos32/dos32_platform.h"

namespace platform {
namespace dos {

extern const VideoBackend kBiosVideo;

namespace {

volatile uint16_t* Cell(uint8_t column, uint8_t row) {
  uint32_t at =
      dos32::Linear(VideoSegment(), VideoPageOffset()) + ((row - 1) * BiosColumns() + (column - 1)) * 2;
  return reinterpret_cast<volatile uint16_t*>(at);
}

void ReadCursor(uint8_t* column, uint8_t* row) { BiosReadCursor(column, row); }

uint8_t CellAttr(uint8_t column, uint8_t row) { return static_cast<uint8_t>(*Cell(column, row) >> 8); }

void WriteCell(uint8_t column, uint8_t row, uint8_t ch, uint8_t attr) {
  *Cell(column, row) = static_cast<uint16_t>((attr << 8) | ch);
}

void FillRow(uint8_t row, uint8_t left, uint8_t right, uint8_t attr) {
  volatile uint16_t* cell = Cell(left, row);
  uint16_t value = static_cast<uint16_t>((attr << 8) | ' ');
  for (uint8_t column = left; column <= right; ++column) *cell++ = value;
}

void FillArea(const VideoRect& area, uint8_t attr) {
  for (uint8_t row = area.top; row <= area.bottom; ++row) FillRow(row, area.left, area.right, attr);
}

// Row by row, each row's cells upwards one row.
void ScrollUp(const VideoRect& area, uint8_t fill) {
  for (uint8_t row = area.top; row < area.bottom; ++row) {
    volatile uint16_t* to = Cell(area.left, row);
    volatile uint16_t* from = Cell(area.left, static_cast<uint8_t>(row + 1));
    for (uint8_t column = area.left; column <= area.right; ++column) *to++ = *from++;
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
