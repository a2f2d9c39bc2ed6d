// A caller's line that the BBS names in the dropfile or on the command line:
// the machine puts it behind a serial port, so the kit opens and drives that
// port as for any caller.
#pragma once
#include "platform/types.h"

namespace platform {

// What became of a telnet socket handle (DOOR32.SYS comm type 2).
enum : uint8_t {
  kSocketAttached = 0,    // the port has it, or, for a handle of 0 or less, the line it had
  kSocketNone = 1,        // a handle of 0 or less (the BBS passed none), and the port has no line
  kSocketNotOpen = 2,     // no descriptor of that number is open
  kSocketOutOfRange = 3,  // no descriptor can have that number
  kSocketNotASocket = 4,  // a file, a pipe, a terminal
  kSocketNotAStream = 5,  // a datagram socket, say
  kSocketListening = 6,   // a listening socket: no caller on it
  kSocketNotConnected = 7,
  kSocketsUnavailable = 8,  // the machine has no sockets to inherit
};

// Puts the telnet socket the program inherited as descriptor `handle` on
// serial port `port` (0 is COM1), the port set up as a BBS leaves it for a
// door; only a connected stream socket serves. A handle of 0 or less names
// no socket (a BBS that hands the caller over on standard input and
// output): the port keeps the line the machine gave it. One of kSocket...
uint8_t AttachTelnetSocket(uint8_t port, int32_t handle);

// Puts the line `setting` names (in any form the machine's own line
// settings take) behind serial port `port`, in place of the line it had.
// False when it cannot be opened, or the machine names no lines.
bool AttachNamedLine(uint8_t port, const char* setting, uint16_t length);

// The character set of the caller's terminal on serial port `port` (0 is
// COM1), as the machine's line translates it: code page 437 as it is, UTF-8
// (the line turns it into code page 437 both ways), or not known yet (the
// line passes bytes as they are until it is told).
enum : uint8_t {
  kCharsetCp437 = 0,
  kCharsetUtf8 = 1,
  kCharsetDetect = 2,
};
uint8_t CallerCharset(uint8_t port);
// Tells the line what the terminal takes: kCharsetCp437 or kCharsetUtf8.
void SetCallerCharset(uint8_t port, uint8_t charset);

// Ends the call on serial port `port` (0 is COM1) where no modem does it
// when DTR drops: the machine's socket or pseudo-terminal behind the port is
// shut, so the caller is cut off. A modem's line (on DOS every line) is left
// to the DTR drop the kit makes first.
void EndCall(uint8_t port);

}  // namespace platform
