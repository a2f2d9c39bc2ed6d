// The not-supported entries a driver can take for an operation it lacks:
// each leaves 8905 in CommResult and does nothing else.
#pragma once
#include "kit/comm/driver_table.h"

namespace unsupported {
void PeekChar(PortRecord* port, uint8_t& ch, uint16_t position);
void StartTransmit(PortRecord* port);
}  // namespace unsupported
