// The banner box both converters show when they cannot run: a dark grey
// frame across the screen with a white V drawn into its top edge, the title
// left of the V and the credits right of it. It is drawn through the local
// console with the console's own colour sequences; a caller gets the same
// rows whole, without colours (a terminal's SGR 8 would hide the frame).
#include "kit/console/banner.h"

#include "kit/base/utilities.h"
#include "kit/console/local_console.h"
#include "platform/screen.h"

namespace {

// Code page 437 box characters.
const char kTopLeft = static_cast<char>(218);
const char kTopRight = static_cast<char>(191);
const char kBottomLeft = static_cast<char>(192);
const char kBottomRight = static_cast<char>(217);
const char kHorizontal = static_cast<char>(196);
const char kVertical = static_cast<char>(179);

const char kBrightWhite[] = "\x1b[0;1m";  // attribute 0Fh
const char kDarkGrey[] = "\x1b[1;8m";     // attribute 08h: 8 clears, bold adds 8
const char kNewLine[] = "\r\n";

const uint8_t kTitleWidth = 33;
const uint8_t kCreditsWidth = 32;

struct BannerPosition {
  uint8_t Column;
  uint8_t Row;
};

BannerPosition CursorNow() { return BannerPosition{platform::WhereX(), platform::WhereY()}; }

void AppendRepeated(Text& text, char ch, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) text.Append(ch);
}

void WriteTopRow() {
  Text row;
  AppendRepeated(row, ' ', 37);
  row.Append(kBrightWhite);
  row.Append("______");
  row.Append(kDarkGrey);
  row.Append(kNewLine);
  LocalWrite(row);
}

// A row of the frame: its corners, and the V's piece in white between the
// horizontal lines left and right of it.
void WriteFrameRow(char leftCorner, uint8_t linesBefore, const char* vPiece, uint8_t linesAfter,
                   char rightCorner) {
  Text row;
  row.Append(leftCorner);
  AppendRepeated(row, kHorizontal, linesBefore);
  row.Append(kBrightWhite);
  row.Append(vPiece);
  row.Append(kDarkGrey);
  AppendRepeated(row, kHorizontal, linesAfter);
  row.Append(rightCorner);
  row.Append(kNewLine);
  LocalWrite(row);
}

// The middle row, written in three pieces so the places of the two texts can
// be taken from the cursor as it passes them.
void WriteMiddleRow(BannerPosition& titleAt, BannerPosition& creditsAt) {
  Text piece;
  piece.Append(kVertical);
  piece.Append(' ');
  LocalWrite(piece);
  titleAt = CursorNow();

  piece.Clear();
  AppendRepeated(piece, ' ', 36);
  piece.Append(kBrightWhite);
  piece.Append("\\  /");
  piece.Append(kDarkGrey);
  AppendRepeated(piece, ' ', 3);
  LocalWrite(piece);
  creditsAt = CursorNow();

  piece.Clear();
  AppendRepeated(piece, ' ', 33);
  piece.Append(kVertical);
  piece.Append(kNewLine);
  LocalWrite(piece);
}

}  // namespace

void DrawBanner(TextView title, TextView credits) {
  Text titleText = LeftText(title, kTitleWidth);
  Text creditsText = LeftText(credits, kCreditsWidth);

  BannerPosition titleAt;
  BannerPosition creditsAt;
  WriteTopRow();
  WriteFrameRow(kTopLeft, 36, "\\    /", 35, kTopRight);
  WriteMiddleRow(titleAt, creditsAt);
  WriteFrameRow(kBottomLeft, 38, "\\/", 37, kBottomRight);

  // A middle row written on the window's last row has since been scrolled
  // up by the two line ends after it.
  uint8_t lastRow = platform::WindowHeight();
  if (titleAt.Row == lastRow) {
    titleAt.Row = static_cast<uint8_t>(lastRow - 2);
    creditsAt.Row = static_cast<uint8_t>(lastRow - 2);
  }

  Text text;
  platform::GotoXY(titleAt.Column, titleAt.Row);
  text.Append(kBrightWhite);
  text.Append(titleText);
  LocalWrite(text);

  platform::GotoXY(creditsAt.Column, creditsAt.Row);
  text.Clear();
  text.Append(kBrightWhite);
  text.Append(creditsText);
  text.Append(kNewLine);
  LocalWrite(text);
  LocalWrite(View(kNewLine));
}

namespace {

// A piece of the banner as the caller gets it: a text, a character `count`
// times, or the title or credits cut to their width and padded with blanks
// to `count`.
enum class Piece : uint8_t { Text, Repeat, Title, Credits };
struct CallerPiece {
  Piece kind;
  char ch;
  uint8_t count;
  const char* text;
};

const CallerPiece kCallerBanner[] = {
    {Piece::Repeat, ' ', 37, nullptr},
    {Piece::Text, 0, 0, "______\r\n\xDA"},
    {Piece::Repeat, kHorizontal, 36, nullptr},
    {Piece::Text, 0, 0, "\\    /"},
    {Piece::Repeat, kHorizontal, 35, nullptr},
    // The middle row whole, the texts in the places DrawBanner gives them.
    {Piece::Text, 0, 0, "\xBF\r\n\xB3 "},
    {Piece::Title, 0, kTitleWidth + 3, nullptr},
    {Piece::Text, 0, 0, "\\  /   "},
    {Piece::Credits, 0, kCreditsWidth + 1, nullptr},
    {Piece::Text, 0, 0, "\xB3\r\n\xC0"},
    {Piece::Repeat, kHorizontal, 38, nullptr},
    {Piece::Text, 0, 0, "\\/"},
    {Piece::Repeat, kHorizontal, 37, nullptr},
    {Piece::Text, 0, 0, "\xD9\r\n"},
};

}  // namespace

void SendBannerRows(TextView title, TextView credits, void (*sendByte)(uint8_t)) {
  for (const CallerPiece& piece : kCallerBanner) {
    TextView text = {"", 0};
    char blank = ' ';
    if (piece.kind == Piece::Text) text = View(piece.text);
    if (piece.kind == Piece::Title) text = SubView(title, 0, kTitleWidth);
    if (piece.kind == Piece::Credits) text = SubView(credits, 0, kCreditsWidth);
    if (piece.kind == Piece::Repeat) blank = piece.ch;
    for (uint8_t i = 0; i < text.length; ++i) sendByte(static_cast<uint8_t>(text.chars[i]));
    for (uint8_t i = text.length; i < piece.count; ++i) sendByte(static_cast<uint8_t>(blank));
  }
}
