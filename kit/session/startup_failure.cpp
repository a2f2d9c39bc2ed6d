// The report of a door start-up that failed. Nothing has been read that a
// session could be built on, so the report opens the port by itself, with
// carrier checking off: a caller who is gone already costs nothing.
#include "kit/session/startup_failure.h"

#include "kit/base/byte_image.h"
#include "kit/base/session_state.h"
#include "kit/console/banner.h"
#include "kit/output/byte_output.h"
#include "kit/output/output_path.h"
#include "kit/session/node_files.h"
#include "kit/session/port_startup.h"
#include "platform/runtime.h"

namespace {

const char kBannerTitle[] = "GANTRY V2.62 door start-up";
const char kBannerCredits[] = "GANTRY developers";
const uint8_t kUartDriver = 1;

bool stopping = false;

}  // namespace

bool StartupStopping() { return stopping; }

void ResetStartupFailure() { stopping = false; }

void StopStartup(TextView reason, TextView advice, uint8_t port) {
  stopping = true;
  LocalMode = true;
  CarrierCheck = false;
  AnsiOn = true;
  DrawBanner(View(kBannerTitle), View(kBannerCredits));
  if (port != kNoReportPort) {
    SetImageU16(NodeConfig.Bytes, NodeConfigLayout::PortNumber.Offset, port);
    NodeConfig.Bytes[NodeConfigLayout::CommDriver.Offset] = kUartDriver;
    if (OpenPortForReport()) {
      LocalMode = false;
      SendBannerRows(View(kBannerTitle), View(kBannerCredits), SendByte);
    }
  }
  // A reason may hold the dropfile's path, and "|" and "@" are legal in it.
  SendLineAsItStands(reason);
  if (advice.length != 0) SendLineAsItStands(advice);
  platform::Halt(0);
}
