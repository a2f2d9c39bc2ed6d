// The utilities that reach DOS and the screen library: the file-existence
// test, the sharing mode of later opens, and the calibrated pause.
#include "kit/base/utilities.h"
#include "platform/dos_files.h"
#include "platform/screen.h"

namespace {

// Open modes by [othersMayRead][othersMayWrite]: read and write access for
// this program, plus the sharing mode that tells DOS what others may do.
const uint8_t kShareModes[2][2] = {{platform::kAccessReadWrite | platform::kShareDenyAll,     // neither
                                    platform::kAccessReadWrite | platform::kShareDenyRead},   // only writing
                                   {platform::kAccessReadWrite | platform::kShareDenyWrite,   // only reading
                                    platform::kAccessReadWrite | platform::kShareDenyNone}};  // both

}  // namespace

bool FileExists(TextView name) {
  // A longer name is cut, not refused, as DOS does.
  uint8_t length = name.length < kMaxDosNameLength ? name.length : kMaxDosNameLength;
  uint8_t attributes = 0;
  if (platform::DosGetAttributes(name.chars, length, &attributes) != 0) return false;
  return (attributes & (platform::kAttrDirectory | platform::kAttrVolumeLabel)) == 0;
}

void SetShareMode(bool othersMayRead, bool othersMayWrite) {
  platform::SetFileMode(kShareModes[othersMayRead ? 1 : 0][othersMayWrite ? 1 : 0]);
}

void Pause(uint16_t milliseconds) { platform::Delay(milliseconds); }
