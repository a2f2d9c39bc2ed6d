// DOS has no sockets to inherit: a BBS on DOS hands its caller over on a
// serial port or a FOSSIL driver (DOOR32.SYS comm type 1, DOOR.SYS).
#include "platform/caller_line.h"

namespace platform {

bool AttachTelnetSocket(uint8_t, int32_t) { return false; }

// Every DOS line is a modem's (or a FOSSIL's), which hangs up on the DTR drop.
void EndCall(uint8_t) {}

}  // namespace platform
