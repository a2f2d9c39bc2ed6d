// A caller handed over by the BBS as an open telnet socket (DOOR32.SYS comm
// type 2): the machine puts it behind a serial port, so the kit opens and
// drives that port as for any caller.
#pragma once
#include "platform/types.h"

namespace platform {

// Puts the telnet socket the program inherited as descriptor `handle` on
// serial port `port` (0 is COM1), the port set up as a BBS leaves it for a
// door. A handle of 0 or less names no socket (a BBS that hands the caller
// over on standard input and output): the port keeps the line the machine
// gave it. False when the port then has no line, or the machine has no
// sockets.
bool AttachTelnetSocket(uint8_t port, int32_t handle);

// Ends the call on serial port `port` (0 is COM1) where no modem does it
// when DTR drops: the machine's socket or pseudo-terminal behind the port is
// shut, so the caller is cut off. A modem's line (on DOS every line) is left
// to the DTR drop the kit makes first.
void EndCall(uint8_t port);

}  // namespace platform
