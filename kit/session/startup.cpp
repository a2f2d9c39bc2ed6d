// Kit start-up and the exit procedure. Every program on the kit runs KitInit
// and KitStartup first, and every end of the program, whatever its cause,
// passes through KitExitProcedure before the communications layer closes the
// port.
#include "kit/session/startup.h"

#include "kit/base/session_state.h"
#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/output/colour_codes.h"
#include "kit/output/error_report.h"
#include "kit/output/lost_caller.h"
#include "kit/session/command_line.h"
#include "kit/session/node_files.h"
#include "kit/session/port_startup.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace {

// The display colours at program start: a colour screen's.
const uint8_t kStartColour1 = 0;
const uint8_t kStartColour2 = 4;
const uint8_t kStartColour3 = 15;

}  // namespace

uint8_t DisplayColour1 = kStartColour1;
uint8_t DisplayColour2 = kStartColour2;
uint8_t DisplayColour3 = kStartColour3;

void ResetDisplayColours() {
  DisplayColour1 = kStartColour1;
  DisplayColour2 = kStartColour2;
  DisplayColour3 = kStartColour3;
}

namespace {

const uint8_t kMonochromeTextMode = 7;

// The exit step that was at the head of the chain before KitExitProcedure;
// put back when the procedure runs, so the chain goes on with it.
platform::ExitStep DisplacedExitStep = nullptr;

// Colours of the default colour strings 1 to 6, for a node without its
// configuration file.
const uint8_t kDefaultColours[6] = {7, 9, 15, 1, 14, 11};
const uint8_t kColourStringCapacity = 10;

void StoreDefaultColourStrings() {
  for (uint8_t number = 1; number <= 6; ++number) {
    Text sequence = AnsiForeground(kDefaultColours[number - 1]);
    SetImageString(NodeConfig.Bytes, NodeConfigImage::ColourStringOffset(number), kColourStringCapacity,
                   sequence);
  }
}

}  // namespace

void ResetStartup() {
  ResetDisplayColours();
  DisplacedExitStep = nullptr;
}

void KitInit() {
  ConsoleInit();
  // Installs the not-supported set, registers CloseAllPorts, then the FOSSIL
  // and last the UART driver, which is thus in force when KitStartup begins.
  CommInit();
  // The environment lookup (GetEnvVar) needs no preparation.
  // A caller the platform reports gone (a hang-up signal) is a lost caller.
  platform::SetHangupHook(EndForLostCaller);
}

void KitStartup() {
  DisplacedExitStep = platform::GetExitStep();
  platform::SetExitStep(KitExitProcedure);

  SavedTextAttr = platform::TextAttr();
  SavedVideoMode = platform::VideoMode();
  if (SavedVideoMode == kMonochromeTextMode) MonoScreen = true;

  ParseCommandLine();

  if (MonoScreen) {
    DisplayColour1 = 0;
    DisplayColour2 = 0;
    DisplayColour3 = 15;
  }
  // Without both node files there is no caller to talk to.
  if (!NodeRecordRead || !NodeConfigRead) {
    LocalMode = true;
    CarrierCheck = false;
  }
  if (LocalMode) CarrierCheck = false;
  // The unread configuration image is never written to a file, so it can
  // carry the colours the pipe codes fall back on.
  if (!NodeConfigRead) StoreDefaultColourStrings();

  if (LocalMode) return;
  PortStartup();
}

namespace {

void FinishKitExit() {
  platform::SetExitStep(DisplacedExitStep);
  // The node files are written back while the port is still open; a failure
  // here ends the program at once, with the screen left as it is.
  WriteBackNodeFiles();
  platform::SetFileMode(platform::kAccessReadWrite);
  if (platform::VideoMode() != SavedVideoMode) platform::SetTextMode(SavedVideoMode);
  platform::SetTextAttr(SavedTextAttr);
}

}  // namespace

void KitExitProcedure() {
  // The report goes to the caller too, and a caller who hangs up while it
  // goes out ends the program there as a lost caller: the rest of the
  // procedure is a step of its own, so that end still writes the node
  // files back.
  platform::SetExitStep(FinishKitExit);
  RunTimeErrorReport();
}
