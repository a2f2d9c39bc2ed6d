// Files that every node of the board opens: the kit's sharing mode and its
// attempts against a hold another node has for a moment.
#include "gantry/door.h"
#include "kit/base/open_attempts.h"
#include "kit/base/utilities.h"

bool OpenSharedFile(platform::RecordFile& file, TextView name, uint16_t recordSize) {
  platform::FileAssign(file, name.chars, name.length);
  // A missing file is made empty in one step that fails on a file already
  // there (another node may have made and written it a moment ago); a look
  // first and a create after it would empty that node's file.
  platform::FileHandle handle;
  if (platform::DosCreateNew(file.name, file.nameLength, &handle) == 0) platform::DosClose(handle);
  SetShareMode(true, false);
  return OpenWithAttempts(file, platform::FileReset, recordSize);
}
