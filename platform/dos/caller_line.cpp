// DOS has no sockets to inherit, nor lines to name: a BBS on DOS hands its
// caller over on a serial port or a FOSSIL driver (DOOR32.SYS comm type 1,
// DOOR.SYS).
#include "platform/caller_line.h"

namespace platform {

uint8_t AttachTelnetSocket(uint8_t, int32_t) { return kSocketsUnavailable; }

bool AttachNamedLine(uint8_t, const char*, uint16_t) { return false; }

// A DOS line carries the caller's bytes as they are: code page 437.
uint8_t CallerCharset(uint8_t) { return kCharsetCp437; }
void SetCallerCharset(uint8_t, uint8_t) {}

// Every DOS line is a modem's (or a FOSSIL's), which hangs up on the DTR drop.
void EndCall(uint8_t) {}

}  // namespace platform
