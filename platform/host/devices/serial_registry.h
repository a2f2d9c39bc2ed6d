// The back ends behind the machine's serial ports, for the program start.
#pragma once
#include <cstdint>

#include "platform/host/devices/line_backend.h"
#include "platform/host/host_serial.h"

namespace platform {
namespace host {

// The UART's line, null for an idle one.
LineBackEnd* UartLineOf(EmulatedUart* uart);
// FOSSIL port `port`'s line, null when the FOSSIL does not serve it.
LineBackEnd* FossilLineOf(uint16_t port);

}  // namespace host
}  // namespace platform
