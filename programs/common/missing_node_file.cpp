#include "programs/common/missing_node_file.h"

#include "kit/base/session_state.h"
#include "kit/console/banner.h"
#include "kit/output/output_path.h"
#include "kit/session/node_files.h"
#include "platform/runtime.h"

namespace {

const char kCredits[] = "Converters by GANTRY developers";
const char kUsage[] = "|07Usage: DROPSHIM -N[Node Number]";
const char kHomeDirTooLong[] =
    "PCEXPRESS home directory too long: a node file name holds at most 79 characters.";

[[noreturn]] void ShowMissingFile(const char* bannerTitle, const char* reason) {
  // ANSI on, so the colour code of the usage line takes effect locally.
  AnsiOn = true;
  DrawBanner(View(bannerTitle), View(kCredits));
  SendLine(View(reason));
  SendLine(View(kUsage));
  platform::Halt(0);
}

}  // namespace

void StopUnlessNodeFilesRead(const char* bannerTitle) {
  // Neither file was looked for: saying which one is missing would send the
  // sysop after the wrong fault.
  if (HomeDirTooLong) ShowMissingFile(bannerTitle, kHomeDirTooLong);
  if (!NodeRecordRead) ShowMissingFile(bannerTitle, "No dropfile.");
  if (!NodeConfigRead) ShowMissingFile(bannerTitle, "No Configfile.");
}
