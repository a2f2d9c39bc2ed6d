// A line that speaks telnet (RFC 854) over another line, as a BBS's telnet
// server does: callers with a telnet client reach the emulated port as if
// through a modem, with the protocol's negotiation kept out of their keys.
#pragma once
#include <memory>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// Wraps `line` (a socket line): each time a caller connects it is offered
// ECHO and SUPPRESS-GO-AHEAD by this side, asked for SUPPRESS-GO-AHEAD, and
// BINARY is offered and asked both ways; the caller's requests are answered
// and what the line does not do is refused (each time it is asked). Every
// command, negotiation and subnegotiation is taken out of the input, IAC IAC
// arrives as one 0xFF, and a 0xFF the port sends goes out as IAC IAC. Unless
// the caller sends in BINARY, CR NUL and CR LF arrive as CR; unless the
// caller has refused BINARY for this side, a CR goes out as it is, else as
// CR NUL when no LF follows.
std::unique_ptr<LineBackEnd> SpeakTelnet(std::unique_ptr<LineBackEnd> line);

}  // namespace host
}  // namespace platform
