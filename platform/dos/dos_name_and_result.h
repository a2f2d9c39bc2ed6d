// What both DOS platforms do around an INT 21h handle call: the name made
// the string DOS takes, and DOS's error number made the I/O result.
#pragma once
#include <stdint.h>

#include "platform/dos_errors.h"

namespace platform {

// DOS takes names as NUL-terminated strings of at most 127 characters.
constexpr uint16_t kMaxDosName = 127;

// Copies the name and its NUL to `out` (room for kMaxDosName + 1); false for
// a name DOS cannot take.
inline bool CopyDosName(const char* name, uint16_t length, char* out) {
  if (length > kMaxDosName) return false;
  for (uint16_t i = 0; i < length; ++i) {
    // A NUL inside the name would end it early at another file.
    if (name[i] == 0) return false;
    out[i] = name[i];
  }
  out[length] = 0;
  return true;
}

// The I/O result of a call DOS failed with error `error`: SHARE's sharing
// and lock violations are reported as access denied, as the run time's
// callers expect.
inline uint16_t DosCallError(uint16_t error) {
  return error == kDosSharingViolation || error == kDosLockViolation ? static_cast<uint16_t>(kDosAccessDenied)
                                                                     : error;
}

}  // namespace platform
