// The back ends behind the machine's serial ports, for the program start.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/devices/line_backend.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace host {

// The UART's line, null for an idle one.
LineBackEnd* UartLineOf(EmulatedUart* uart);
// FOSSIL port `port`'s line, null when the FOSSIL does not serve it.
LineBackEnd* FossilLineOf(uint16_t port);
// COM`com`'s line (1..4), null when the port has no UART or an idle one.
LineBackEnd* ComLineOf(int com);
// Puts the line `setting` names behind COM`com` (1..4), adding the UART
// when there is none, and sets the port up as a BBS leaves it for a door.
bool AttachComLine(int com, const std::string& setting, std::string* error);

}  // namespace host
}  // namespace platform
