#include "kit/output/bbs_file.h"

#include "kit/session/session_state.h"
#include "platform/runtime.h"

namespace {
const uint8_t kOpenAttempts = 21;
}  // namespace

bool OpenBbsFile(platform::RecordFile& file, TextView name, uint16_t recordSize) {
  // An empty home directory means the current one; otherwise it already
  // ends in a backslash.
  Text path;
  path.Assign(HomeDir);
  path.Append(name);
  platform::FileAssign(file, path.chars, path.length);
  for (uint8_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
    platform::FileReset(file, recordSize);
    if (platform::IoResult() == 0) return true;
  }
  return false;
}

void CheckBbsFileResult() {
  uint16_t result = platform::IoResult();
  if (result != 0) platform::RunError(static_cast<uint8_t>(result));
}
