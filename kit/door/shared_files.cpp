// Files that every node of the board opens: the kit's sharing mode and its
// attempts against a hold another node has for a moment.
#include "gantry/door.h"
#include "kit/base/open_attempts.h"
#include "kit/base/utilities.h"

bool OpenSharedFile(platform::RecordFile& file, TextView name, uint16_t recordSize) {
  platform::FileAssign(file, name.chars, name.length);
  if (!FileExists(name)) {
    // Made empty and closed at once; a node that made it a moment earlier
    // may have it open, which refuses this create, and that is as good.
    platform::FileRewrite(file, recordSize);
    platform::FileClose(file);
    platform::IoResult();
  }
  SetShareMode(true, false);
  return OpenWithAttempts(file, platform::FileReset, recordSize);
}
