// The machine's one wait on the real clock: until its lines have something
// or the time is up. Each operating system implements it (a poll of the
// lines' descriptors on Linux, a wait on the lines' event on Windows).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// Waits at most `nanoseconds`, less when one of the `count` lines has input
// or room for output it waits for, or when a signal that ends the run comes;
// then tells each line what was found on it (LineBackEnd::Polled).
void WaitOnLines(LineBackEnd* const* lines, size_t count, uint64_t nanoseconds);

}  // namespace host
}  // namespace platform
