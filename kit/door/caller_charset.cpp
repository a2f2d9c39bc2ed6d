// One character goes out in UTF-8 between two cursor-position requests: a
// terminal that takes UTF-8 moves one column for it, one that does not
// shows its two bytes as two characters. What was sent is erased, the
// answers are read away (none reaches the door as keys), and a caller who
// does not answer within the wait gets code page 437.
#include "kit/door/caller_charset.h"

#include "kit/base/session_state.h"
#include "kit/base/time_slice.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/output/byte_output.h"
#include "platform/caller_line.h"
#include "platform/tick.h"

namespace {

const uint16_t kAnswerWaitMilliseconds = 1000;
const uint8_t kEsc = 27;
// U+00E9 in UTF-8: one column where the terminal takes UTF-8, two code
// page 437 characters where it does not.
const uint8_t kProbeCharacter[] = {0xC3, 0xA9};
const uint8_t kCursorRequest[] = {27, '[', '6', 'n'};
const uint8_t kBlanks[] = {' ', ' '};

struct CursorReport {
  uint16_t Row;
  uint16_t Column;
};

void SendCursorRequest() { SendBytes(kCursorRequest, sizeof kCursorRequest); }

void SendNumber(uint16_t n) {
  Text digits = IntToText(n, 0);
  SendBytes(reinterpret_cast<const uint8_t*>(digits.chars), digits.length);
}

void MoveCursorTo(const CursorReport& at) {
  SendByte(kEsc);
  SendByte('[');
  SendNumber(at.Row);
  SendByte(';');
  SendNumber(at.Column);
  SendByte('H');
}

// Reads the caller's bytes until `wanted` cursor reports (ESC [ row ;
// column R) have come or the wait has passed, keeping the reports and
// dropping everything else. Returns how many came.
uint8_t ReadCursorReports(CursorReport* reports, uint8_t wanted) {
  enum : uint8_t { kOutside, kAfterEsc, kRow, kColumn };
  uint8_t state = kOutside;
  CursorReport report = {0, 0};
  uint8_t got = 0;
  uint32_t start = platform::TickCount();
  const uint32_t limit = platform::TicksFor(kAnswerWaitMilliseconds);
  while (got < wanted && platform::TickCount() - start <= limit) {
    if (!CharReady(KitPort)) {
      uint32_t tick = platform::TickCount();
      GiveUpTimeSlice();
      if (platform::TickCount() == tick && !CharReady(KitPort)) platform::IdleUntilNextEvent();
      continue;
    }
    uint8_t ch = 0;
    ActiveDriver.GetChar(KitPort, ch);
    if (ch == kEsc) {
      state = kAfterEsc;
    } else if (state == kAfterEsc) {
      state = ch == '[' ? kRow : kOutside;
      report = CursorReport{0, 0};
    } else if ((state == kRow || state == kColumn) && IsDigit(ch)) {
      uint16_t& field = state == kRow ? report.Row : report.Column;
      if (field < 1000) field = static_cast<uint16_t>(field * 10 + (ch - '0'));
    } else if (state == kRow && ch == ';') {
      state = kColumn;
    } else if (state == kColumn && ch == 'R') {
      reports[got++] = report;
      state = kOutside;
    } else {
      state = kOutside;
    }
  }
  return got;
}

}  // namespace

void DetectCallerCharset() {
  if (LocalMode || !AnsiOn) return;
  uint8_t port = KitPort->PortNumber;
  if (platform::CallerCharset(port) != platform::kCharsetDetect) return;
  SendCursorRequest();
  SendBytes(kProbeCharacter, sizeof kProbeCharacter);
  SendCursorRequest();
  CursorReport reports[2];
  uint8_t got = ReadCursorReports(reports, 2);
  bool utf8 = got == 2 && reports[1].Row == reports[0].Row && reports[1].Column == reports[0].Column + 1;
  if (got >= 1) {
    // The character's columns (one or two) are blanked, the cursor put back.
    MoveCursorTo(reports[0]);
    SendBytes(kBlanks, sizeof kBlanks);
    MoveCursorTo(reports[0]);
  }
  platform::SetCallerCharset(port, utf8 ? platform::kCharsetUtf8 : platform::kCharsetCp437);
}
