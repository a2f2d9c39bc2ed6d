// The emulated FOSSIL driver's ports, for the machine's reset.
#pragma once

namespace platform {
namespace host {

void RemoveFossilPorts();

}  // namespace host
}  // namespace platform
