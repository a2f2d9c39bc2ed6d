// A line that speaks the caller's character set: code page 437 on the
// port's side, UTF-8 on the caller's (LineCharset in host_serial.h), put in
// front of any other line.
#pragma once
#include <memory>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// Wraps `line`; it starts as code page 437 (bytes as they are).
std::unique_ptr<LineBackEnd> TranslateCharset(std::unique_ptr<LineBackEnd> line);

}  // namespace host
}  // namespace platform
