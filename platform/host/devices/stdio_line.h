// The caller on the program's standard input and output, as a BBS runs a
// door over a pty or a pair of pipes (the line setting `stdio`).
#pragma once
#include <memory>
#include <string>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// Called first at program start: when a GANTRY_COM<n> or GANTRY_FOSSIL_COM<n>
// setting is `stdio`, or an argument is a door's -Pstdio, descriptors 0 and 1 (and 2 when it is the caller's
// too) are moved aside for that line and reopened on /dev/null, so that the
// local screen and keyboard never reach the caller; the screen then goes
// where GANTRY_SCREEN names, or nowhere. A terminal there is put into raw
// mode at once, before anything else the program does, and gets its modes
// back at the end.
void SetAsideStandardStreams(int argc, char** argv);

// Whether a port's setting is `stdio` or an argument is a door's -Pstdio.
bool StdioLineWanted(int argc, char** argv);

// The line over the descriptors set aside; null, with a reason, when there
// are none (no `stdio` setting at start, or another port has them already).
// End of input, output the reader no longer takes, or a hang-up signal is a
// lost carrier.
std::unique_ptr<LineBackEnd> OpenStdioLine(std::string* error);

}  // namespace host
}  // namespace platform
