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

void FillRow(uint8_t row, uint8_t left, uint8_t right, uint8_t attr) {
  uint16_t segment = VideoSegment();
  uint16_t offset = CellOffset(left, row);
  uint16_t blank = static_cast<uint16_t>((attr << 8) | ' ');
  for (uint8_t column = left; column <= right; ++column, offset = static_cast<uint16_t>(offset + 2))
    WriteFarWord(segment, offset, blank);
}

void FillArea(const VideoRect& area, uint8_t attr) {
  for (uint8_t row = area.top; row <= area.bottom; ++row) FillRow(row, area.left, area.right, attr);
}

void ScrollUp(const VideoRect& area, uint8_t fill) {
  uint16_t segment = VideoSegment();
  for (uint8_t row = area.top; row < area.bottom; ++row) {
    uint16_t to = CellOffset(area.left, row);
    uint16_t from = CellOffset(area.left, static_cast<uint8_t>(row + 1));
    for (uint8_t column = area.left; column <= area.right; ++column) {
      WriteFarWord(segment, to, ReadFarWord(segment, from));
      to = static_cast<uint16_t>(to + 2);
      from = static_cast<uint16_t>(from + 2);
    }
  }
  FillRow(area.bottom, area.left, area.right, fill);
}

const VideoBackend kDirectVideo = {
    BiosVideoMode, ReadCursor, CellAttr, BiosSetVideoMode, WriteCell, FillArea, ScrollUp, BiosMoveCursor, nullptr,
};

}  // namespace
}  // namespace dos

const VideoBackend& VideoBackendFor(bool direct) { return direct ? dos::kDirectVideo : dos::kBiosVideo; }

}  // namespace platform
