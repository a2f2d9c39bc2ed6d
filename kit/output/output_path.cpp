// The output path. Every text for the caller is checked for carrier, has its
// codes expanded by CodeMode, goes byte by byte to the port unless the session
// is local, and is shown on the local screen through the terminal interpreter.
#include "kit/output/output_path.h"

#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/output/colour_codes.h"
#include "kit/output/lost_caller.h"
#include "kit/output/macros.h"
#include "platform/runtime.h"
#include "platform/screen.h"

uint8_t CodeMode = kCodeModeAll;

namespace {

enum : char {
  kEsc = 27,
  kBell = 7,
};

const uint16_t kAnsiProbeWait = 1000;  // milliseconds per probe

// A lost carrier ends the program before anything of the text goes out.
void CheckCarrier() {
  if (CarrierCheck && !CarrierDetect(KitPort)) EndForLostCaller();
}

}  // namespace

void ResetOutputPath() { CodeMode = kCodeModeAll; }

namespace {

bool Uses(uint8_t expansion) { return CodeMode == expansion || CodeMode == kCodeModeAll; }

void ExpandCodes(Text& text) {
  // Pipe codes first, then macros, then @X codes: a macro value can carry an
  // @X colour, but its "|" stays text.
  if (Uses(kCodeModePipe) && FindChar(text, '|') >= 0) ExpandPipeCodes(text);
  if (Uses(kCodeModeMacros)) ExpandMacros(text);
  if (Uses(kCodeModeX) && FindChar(text, '@') >= 0) ExpandXCodes(text);
}

void Send(TextView argument, bool lineEnd, bool expand) {
  Text text;
  text.Assign(argument);
  CheckCarrier();
  if (expand) ExpandCodes(text);
  if (lineEnd) {
    // Cut at the capacity: 254 characters get the CR only, 255 neither.
    text.Append('\r');
    text.Append('\n');
  }
  if (!LocalMode) SendBytes(reinterpret_cast<const uint8_t*>(text.chars), text.length);
  if (QuietMode) {
    for (uint8_t i = text.length; i > 0; --i)
      if (text.chars[i - 1] == kBell) text.Delete(static_cast<uint8_t>(i - 1), 1);
  }
  LocalWrite(text);
}

}  // namespace

void SendLine(TextView text) { Send(text, true, true); }
void SendText(TextView text) { Send(text, false, true); }
void SendLineAsItStands(TextView text) { Send(text, true, false); }
void SendTextAsItStands(TextView text) { Send(text, false, false); }
void SendNewLine() { SendText(View("\r\n")); }

void SetColour(uint8_t foreground, uint8_t background) {
  if (!AnsiOn) return;
  Text sequence = AnsiForeground(foreground);
  sequence.Append(AnsiBackground(background, true));
  sequence.Append('m');
  SendText(sequence);
}

bool InputWaiting() {
  if (LocalMode) return platform::KeyPressed();
  return platform::KeyPressed() || CharReady(KitPort);
}

void DiscardInput() {
  // An extended key's two codes are read away one by one.
  while (platform::KeyPressed()) platform::ReadKey();
  if (!LocalMode) FlushInput(KitPort);
}

bool DetectAnsi() {
  if (LocalMode) return AnsiDriverPresent();
  // A cursor-position request that an ANSI terminal answers. The input is
  // not thrown away between the two probes, so a reply to either counts.
  static const char kProbeMark[] = {' ', static_cast<char>(254), 0};
  static const char kCursorPositionRequest[] = {kEsc, '[', '6', 'n', 0};
  bool answered = false;
  for (uint8_t probe = 0; probe < 2; ++probe) {
    SendText(View(kProbeMark));
    answered = false;
    SendText(View(kCursorPositionRequest));
    Pause(kAnsiProbeWait);
    // A caller gone during the wait sent no answer: what waits may be the
    // modem's own result text after the hang-up ("NO CARRIER"). While the
    // carrier is up, any input counts as a reply.
    CheckCarrier();
    if (InputWaiting()) answered = true;
  }
  DiscardInput();
  return answered;
}
