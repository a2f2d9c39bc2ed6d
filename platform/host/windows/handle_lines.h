// Lines over Windows handles: a socket (accepted, made out, or inherited
// from the BBS) or the pipes and files of standard input and output. Each
// has a reader and a writer thread of its own, since a socket handle the
// process inherited may refuse everything but blocking reads and writes
// (Wine refuses send on one, while ReadFile and WriteFile work).
#pragma once
#include <memory>

#include "platform/host/devices/line_backend.h"
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {

enum class HandleKind {
  kSocket,  // recv and send, and ReadFile and WriteFile where the socket refuses them
  kFile,    // ReadFile and WriteFile (a pipe, a console, a file)
};

// What happens to the handles when the line closes.
enum class HandleOwner {
  kLine,        // the line's: closed with it
  kHandedOver,  // the BBS's: only this process's copy is closed, and the connection stays
};

// A line reading `input` and writing `output` (the same handle for a
// socket); carrier while both are open.
std::unique_ptr<LineBackEnd> MakeHandleLine(HANDLE input, HANDLE output, HandleKind kind, HandleOwner owner);

}  // namespace host
}  // namespace platform
