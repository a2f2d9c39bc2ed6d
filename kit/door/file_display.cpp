// ANSI and ASCII files for the caller: the file for the caller's terminal,
// its text up to a Ctrl-Z (a SAUCE record after it is no text), the codes
// in it expanded, a "More" prompt after each screenful, and menus that a
// hot key ends at once.
#include "gantry/door.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/door/hot_keys.h"
#include "kit/door/key_input.h"

namespace {

const char kCtrlZ = 26;
const char kEsc = 27;
const uint8_t kDefaultScreenLines = 24;
const uint8_t kScreenColumns = 80;
// A piece cut short of its line end keeps a code that may have started in
// its last characters for the next piece: the longest macro, "@" to "@".
const uint8_t kCodeTail = 16;

struct OpenedFile {
  platform::FileHandle handle;
  bool open;
};

bool OpenForReading(TextView name, OpenedFile& file) {
  file.open = platform::DosOpen(name.chars, name.length, platform::kAccessRead | platform::kShareDenyNone,
                                &file.handle) == 0;
  return file.open;
}

bool HasExtension(TextView name) {
  for (uint8_t i = name.length; i > 0; --i) {
    char ch = name.chars[i - 1];
    if (ch == '.') return true;
    if (ch == '\\' || ch == '/' || ch == ':') return false;
  }
  return false;
}

// NAME.ANS for a caller with ANSI, NAME.ASC otherwise, then the name as
// given; a name with an extension only as given.
bool OpenDisplayFile(const char* name, OpenedFile& file) {
  TextView given = View(name);
  if (!HasExtension(given)) {
    ShortString<kMaxDosNameLength> chosen;
    chosen.Assign(given);
    chosen.Append(AnsiEnabled() ? ".ANS" : ".ASC");
    if (OpenForReading(chosen, file)) return true;
  }
  return OpenForReading(given, file);
}

// Reads the file's text a buffer at a time, up to its Ctrl-Z.
struct TextReader {
  OpenedFile file;
  char buffer[128];
  uint16_t length;
  uint16_t at;
  bool ended;

  // The next character, or -1 at the end of the text.
  int Next() {
    if (ended) return -1;
    if (at == length) {
      at = 0;
      length = 0;
      if (platform::DosRead(file.handle, buffer, sizeof buffer, &length) != 0 || length == 0) {
        ended = true;
        return -1;
      }
    }
    char ch = buffer[at++];
    if (ch == kCtrlZ) {
      ended = true;
      return -1;
    }
    return static_cast<uint8_t>(ch);
  }
};

void StartReading(TextReader& reader) {
  reader.length = 0;
  reader.at = 0;
  reader.ended = false;
  platform::DosSeek(reader.file.handle, 0);
}

// Whether the text places the cursor itself (a cursor position, a move up,
// a restore, a clear), so that counting its lines says nothing of the
// screen: such a file gets no pauses.
bool PlacesTheCursor(TextReader& reader) {
  bool afterEsc = false, inSequence = false;
  for (int ch = reader.Next(); ch >= 0; ch = reader.Next()) {
    if (inSequence) {
      if (ch >= 0x40 && ch <= 0x7E) {
        if (ch == 'H' || ch == 'f' || ch == 'A' || ch == 'u' || ch == 'J') return true;
        inSequence = false;
      }
    } else if (afterEsc) {
      inSequence = ch == '[';
      afterEsc = false;
    } else {
      afterEsc = ch == kEsc;
    }
  }
  return false;
}

// Where the text is on the caller's screen: lines shown since the last
// pause, the column, and whether an escape sequence is under way.
struct ScreenCount {
  uint8_t lines;
  uint8_t column;
  bool afterEsc;
  bool inSequence;
  uint8_t pageLines;  // lines before a pause

  // Counts `ch`; true when it ends a line.
  bool Take(int ch) {
    if (inSequence) {
      if (ch >= 0x40 && ch <= 0x7E) inSequence = false;
      return false;
    }
    if (afterEsc) {
      afterEsc = false;
      inSequence = ch == '[';
      return false;
    }
    if (ch == kEsc) {
      afterEsc = true;
      return false;
    }
    if (ch == '\n') {
      column = 0;
      return true;
    }
    if (ch == '\r') {
      column = 0;
      return false;
    }
    if (ch < ' ') return false;
    if (++column < kScreenColumns) return false;
    column = 0;
    return true;
  }
};

// A screenful less the prompt's line.
uint8_t PageLines() {
  uint16_t lines = NodeRecordRead ? NodeRecord.ScreenLines() : 0;
  if (lines < 2 || lines > 255) lines = kDefaultScreenLines;
  return static_cast<uint8_t>(lines - 1);
}

enum class MoreAnswer { kGoOn, kStop, kNonStop };

MoreAnswer AskMore() {
  static const char kPrompt[] = "|07More (Y/n/=)? ";
  SendText(kPrompt);
  char answer = GetHotKey("YN=\r");
  // The prompt goes again, so the text goes on where it stood.
  SendText("\r");
  SendRepeat(' ', sizeof kPrompt - 4);
  SendText("\r");
  if (answer == 'N') return MoreAnswer::kStop;
  if (answer == '=') return MoreAnswer::kNonStop;
  return MoreAnswer::kGoOn;
}

// Sends the piece with its codes expanded. A piece cut at its capacity
// keeps a code that may have begun near its end for the next one.
void SendPiece(Text& piece, bool cut) {
  uint8_t send = piece.length;
  if (cut) {
    for (uint8_t i = piece.length; i > 0 && piece.length - i < kCodeTail; --i) {
      if (piece.chars[i - 1] == '|' || piece.chars[i - 1] == '@') send = static_cast<uint8_t>(i - 1);
    }
    // A piece of codes alone goes out as it is.
    if (send == 0) send = piece.length;
  }
  SendText(TextView{piece.chars, send});
  piece.Delete(0, send);
}

// How a text goes out. The pauses are reached only through their calls,
// so a door that shows menus alone links none of them.
struct Display {
  // Counts a character on the caller's screen; true when it ends a
  // screenful. Null: no pauses.
  bool (*countCharacter)(ScreenCount& count, int ch);
  MoreAnswer (*askMore)();
  ScreenCount count;
  TextView keys;  // a menu's keys, or none
  char hotKey;    // the menu key that ended it
};

bool CountForPause(ScreenCount& count, int ch) {
  if (!count.Take(ch)) return false;
  if (++count.lines < count.pageLines) return false;
  count.lines = 0;
  return true;
}

// The text to the caller, line by line. False when the caller stopped it
// (N at a prompt, a menu's key).
bool SendFile(TextReader& reader, Display& display) {
  Text piece;
  piece.Clear();
  for (int ch = reader.Next(); ch >= 0; ch = reader.Next()) {
    piece.Append(static_cast<char>(ch));
    bool pageEnd = display.countCharacter != nullptr && display.countCharacter(display.count, ch);
    bool lineEnd = ch == '\n' || pageEnd;
    if (piece.length == Text::Capacity()) SendPiece(piece, !lineEnd);
    if (!lineEnd) continue;
    SendPiece(piece, false);
    if (display.keys.length != 0 && KeyWaiting()) {
      char key = HotKeyOf(GetKey(), display.keys);
      if (key != 0) {
        display.hotKey = key;
        return false;
      }
    }
    if (pageEnd) {
      MoreAnswer answer = display.askMore();
      if (answer == MoreAnswer::kStop) return false;
      if (answer == MoreAnswer::kNonStop) display.countCharacter = nullptr;
    }
  }
  if (piece.length != 0) SendPiece(piece, false);
  return true;
}

}  // namespace

uint8_t ShowFile(const char* name) {
  TextReader reader;
  if (!OpenDisplayFile(name, reader.file)) return kFileMissing;
  StartReading(reader);
  bool pauses = !PlacesTheCursor(reader);
  Display display = {
      pauses ? CountForPause : nullptr, AskMore, {0, 0, false, false, PageLines()}, TextView{"", 0}, 0};
  StartReading(reader);
  bool whole = SendFile(reader, display);
  platform::DosClose(reader.file.handle);
  return whole ? kFileShown : kFileStopped;
}

char ShowMenu(const char* name, const char* keys) {
  Display display = {nullptr, nullptr, {0, 0, false, false, 0}, View(keys), 0};
  TextReader reader;
  if (OpenDisplayFile(name, reader.file)) {
    StartReading(reader);
    SendFile(reader, display);
    platform::DosClose(reader.file.handle);
  }
  char key = display.hotKey != 0 ? display.hotKey : GetHotKey(display.keys);
  // What the port still holds of the menu goes too: the caller knew the
  // answer and need not watch the rest arrive.
  if (!LocalMode) ActiveDriver.FlushBuffers(KitPort, false, true);
  return key;
}
