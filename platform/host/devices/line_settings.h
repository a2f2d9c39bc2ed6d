// Line back ends by name: the forms a GANTRY_COM<n> or GANTRY_FOSSIL_COM<n>
// setting takes.
#pragma once
#include <memory>
#include <string>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

// Opens the back end `setting` names; null, with a reason in `error`, when
// the setting is malformed or the line cannot be opened.
std::unique_ptr<LineBackEnd> OpenLine(const std::string& setting, std::string* error);

}  // namespace host
}  // namespace platform
