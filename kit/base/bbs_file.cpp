#include "kit/base/bbs_file.h"

#include "kit/base/open_attempts.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "platform/runtime.h"

namespace {

// The kit only reads these files: read access, while others may read but
// not write. A read-only file (a write-protected disk, a network share) opens
// as well as any other.
void OpenForReading(platform::RecordFile& file, uint16_t recordSize) {
  uint8_t keptMode = platform::GetFileMode();
  platform::SetFileMode(platform::kAccessRead | platform::kShareDenyWrite);
  platform::FileReset(file, recordSize);
  platform::SetFileMode(keptMode);
}

}  // namespace

bool OpenBbsFile(platform::RecordFile& file, TextView name, uint16_t recordSize) {
  // An empty home directory means the current one; otherwise it already
  // ends in a backslash.
  Text path;
  path.Assign(HomeDir);
  path.Append(name);
  // A name DOS would cut is another file: the file stays closed and unbound.
  if (HomeDir.length + name.length > kMaxDosNameLength) {
    platform::FileAssign(file, "", 0);
    return false;
  }
  platform::FileAssign(file, path.chars, path.length);
  return OpenWithAttempts(file, OpenForReading, recordSize);
}

void CheckBbsFileResult() {
  uint16_t result = platform::IoResult();
  if (result != 0) platform::RunError(static_cast<uint8_t>(result));
}
