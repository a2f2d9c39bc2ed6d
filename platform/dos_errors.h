// DOS error numbers (what INT 21h leaves in AX with the carry flag set) and
// the run time's I/O result numbers above them, as one table for every
// platform implementation. An I/O result of 0 means success.
#pragma once
#include "platform/types.h"

namespace platform {

enum : uint16_t {
  kDosOk = 0,
  // DOS's own numbers.
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,  // also a directory, a read-only file opened for writing, a sharing conflict
  kDosInvalidHandle = 6,
  kDosInvalidAccess = 12,     // an access code other than read, write or both
  kDosSharingViolation = 32,  // under SHARE; the file layer reports it as access denied
  kDosLockViolation = 33,     // likewise
  kDosFileExists = 80,        // DosCreateNew found the file there
  // The run time's numbers for its files.
  kDosReadPastEnd = 100,
  kDosDiskWriteError = 101,
  kDosFileNotAssigned = 102,
  kDosFileNotOpen = 103,
};

}  // namespace platform
