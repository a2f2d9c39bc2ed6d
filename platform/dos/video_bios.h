// The BIOS video services (interrupt 10h) both DOS back ends use for what
// only the BIOS does: the mode, the cursor and the adapter's geometry.
#pragma once
#include "platform/types.h"

namespace platform {
namespace dos {

uint8_t BiosVideoMode();
void BiosSetVideoMode(uint8_t mode);
// Absolute positions counted from 1, on the active page.
void BiosReadCursor(uint8_t* column, uint8_t* row);
void BiosMoveCursor(uint8_t column, uint8_t row);
uint8_t BiosActivePage();
// Columns of the current mode, as the BIOS keeps them (0040:004A).
uint8_t BiosColumns();

// Where the cells of the active page begin: B000h for the monochrome mode 7,
// B800h otherwise, and the page's offset in that segment.
uint16_t VideoSegment();
uint16_t VideoPageOffset();

}  // namespace dos
}  // namespace platform
