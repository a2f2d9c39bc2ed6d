// The cursor and repeated characters. The caller gets the ANSI sequences
// only when ANSI is on; the local screen, whose interpreter knows them,
// gets them always.
#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/output/output_path.h"

namespace {

const char kEsc = 27;

void SendSequence(TextView sequence) {
  if (AnsiOn) {
    SendTextAsItStands(sequence);
  } else {
    LocalWrite(sequence);
  }
}

}  // namespace

void MoveCursor(uint8_t row, uint8_t column) {
  // Row and column 0 would mean 1 to a terminal anyway; said so here.
  Text sequence;
  sequence.Clear();
  sequence.Append(kEsc);
  sequence.Append('[');
  sequence.Append(IntToText(row != 0 ? row : 1, 0));
  sequence.Append(';');
  sequence.Append(IntToText(column != 0 ? column : 1, 0));
  sequence.Append('H');
  SendSequence(sequence);
}

void ClearToEndOfLine() {
  // The local interpreter takes ESC[K without its 0 as the whole line, as
  // the console it follows does; the caller's terminal gets the usual form.
  static const char kEraseToEnd[] = {kEsc, '[', 'K'};
  static const char kLocalEraseToEnd[] = {kEsc, '[', '0', 'K'};
  if (AnsiOn && !LocalMode) {
    for (char ch : kEraseToEnd) SendByte(static_cast<uint8_t>(ch));
  }
  LocalWrite(TextView{kLocalEraseToEnd, sizeof kLocalEraseToEnd});
}

void SendRepeat(char character, uint16_t count) {
  Text run;
  run.Clear();
  while (run.length < Text::Capacity() && run.length < count) run.Append(character);
  // SendLiteral turns a control character into "?".
  while (count != 0) {
    uint8_t n = count < run.length ? static_cast<uint8_t>(count) : run.length;
    SendLiteral(TextView{run.chars, n});
    count = static_cast<uint16_t>(count - n);
  }
}
