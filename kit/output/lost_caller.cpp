/*
 * Ends the session of a lost caller; the message comes first because the halt does not return.
 */
#include "kit/output/lost_caller.h"

#include "platform/runtime.h"
#include "platform/screen.h"

namespace {
const uint16_t kNoCarrierExitCode = 99;
}  // namespace

void EndForLostCaller() {
  static const char kNoCarrier[] = "No carrier...";
  platform::WriteStdOutLine(kNoCarrier, sizeof kNoCarrier - 1);
  platform::Halt(kNoCarrierExitCode);
}
