// The events that wake the machine's wait on Windows: one that every line's
// threads set when input, a hang-up or room for output came, and one that a
// console event that ends the run sets.
#pragma once
#include "platform/host/windows/windows_api.h"

namespace platform {
namespace host {

// An auto-reset event, made at first use.
HANDLE LineActivityEvent();
// A manual-reset event while a console event waits to be acted on; null
// before the handler is installed.
HANDLE EndSignalEvent();
// Whether a console event waits to be acted on (a wait that has no event to
// wait on looks at this).
bool EndSignalPending();

}  // namespace host
}  // namespace platform
