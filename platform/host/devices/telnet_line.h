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
// and what the line does not do is refused. Every command, negotiation and
// subnegotiation is taken out of the input, CR NUL and CR LF arrive as CR,
// IAC IAC as one 0xFF, and a 0xFF the port sends goes out as IAC IAC.
std::unique_ptr<LineBackEnd> SpeakTelnet(std::unique_ptr<LineBackEnd> line);

}  // namespace host
}  // namespace platform
