// The banner box on the local screen: frame, V, texts, colours and where the
// cursor is left, at the top of the screen and on its last row.
#include "kit/console/banner.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/console/local_console.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"

namespace {

using platform::host::ScreenCell;

const uint8_t kGrey = 0x08;
const uint8_t kWhite = 0x0F;

TextView ViewOf(const std::string& s) { return TextView{s.data(), static_cast<uint8_t>(s.size())}; }
std::string Repeat(char ch, int n) { return std::string(n, ch); }

// The frame row by row as it must appear: characters (code page 437) and
// for each column a colour mark, G dark grey, W bright white, . any colour.
struct Row {
  std::string chars;
  std::string colours;
};

Row Expected(const std::string& title, const std::string& credits, int frameRow) {
  const char h = '\xC4';
  switch (frameRow) {
    case 0:
      return {Repeat(' ', 37) + "______", Repeat('.', 37) + Repeat('W', 6)};
    case 1:
      return {"\xDA" + Repeat(h, 36) + "\\    /" + Repeat(h, 35) + "\xBF",
              Repeat('G', 37) + Repeat('W', 6) + Repeat('G', 36)};
    case 2: {
      std::string left = title + Repeat(' ', 36 - static_cast<int>(title.size()));
      std::string right = credits + Repeat(' ', 33 - static_cast<int>(credits.size()));
      return {"\xB3 " + left + "\\  /" + "   " + right + "\xB3",
              "GG" + Repeat('W', static_cast<int>(title.size())) +
                  Repeat('G', 36 - static_cast<int>(title.size())) + Repeat('W', 4) + "GGG" +
                  Repeat('W', static_cast<int>(credits.size())) +
                  Repeat('G', 34 - static_cast<int>(credits.size()))};
    }
    default:
      return {"\xC0" + Repeat(h, 38) + "\\/" + Repeat(h, 37) + "\xD9",
              Repeat('G', 39) + Repeat('W', 2) + Repeat('G', 38)};
  }
}

void ExpectFrame(int topRow, const std::string& title, const std::string& credits) {
  for (int i = 0; i < 4; ++i) {
    Row row = Expected(title, credits, i);
    int screenRow = topRow + i;
    for (size_t c = 0; c < row.chars.size(); ++c) {
      int column = static_cast<int>(c) + 1;
      platform::host::Cell cell = ScreenCell(column, screenRow);
      EXPECT_EQ(cell.ch, static_cast<uint8_t>(row.chars[c])) << "column " << column << ", row " << screenRow;
      char mark = c < row.colours.size() ? row.colours[c] : '.';
      if (mark != '.')
        EXPECT_EQ(cell.attr, mark == 'W' ? kWhite : kGrey)
            << "colour of column " << column << ", row " << screenRow;
    }
    // Nothing beyond column 79 but the blank the row had.
    for (int column = static_cast<int>(row.chars.size()) + 1; column <= 80; ++column)
      EXPECT_EQ(ScreenCell(column, screenRow).ch, ' ') << "column " << column << ", row " << screenRow;
  }
}

class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ScreenReset();
    AnsiReset();
    LocalWrite(View("\x1b[0m"));
  }
};

TEST_F(BannerTest, OnTheTopRow) {
  DrawBanner(View("DROPSHIM"), View("Converters by GANTRY developers"));
  ExpectFrame(1, "DROPSHIM", "Converters by GANTRY developers");
  EXPECT_EQ(ScreenCell(3, 3).ch, 'D');
  EXPECT_EQ(ScreenCell(46, 3).ch, 'C');
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 5);
  EXPECT_EQ(platform::TextAttr(), kWhite);
}

TEST_F(BannerTest, OnTheLastRowTheScreenScrollsAndTheTextsFollow) {
  LocalWrite(View("\x1b[20;1Hmarker\x1b[25;1H"));
  DrawBanner(View("TITLE"), View("credits"));
  ExpectFrame(21, "TITLE", "credits");
  EXPECT_EQ(platform::host::ScreenRowText(16), "marker");  // four lines scrolled away
  EXPECT_EQ(platform::host::ScreenRowText(25), "");
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 25);
  EXPECT_EQ(platform::TextAttr(), kWhite);
}

// Wherever the box starts, the texts follow the middle row when it was
// written on the last row of the screen, since the two line ends after it
// scroll it up to row 23.
TEST_F(BannerTest, StartRowDecidesWhereTheBoxEndsUp) {
  struct Case {
    int startRow, frameTop, cursorRow;
  } cases[] = {{1, 1, 5}, {10, 10, 14}, {21, 21, 25}, {23, 21, 25}, {24, 21, 25}, {25, 21, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start row " << c.startRow);
    platform::host::ScreenReset();
    platform::GotoXY(1, static_cast<uint8_t>(c.startRow));
    DrawBanner(View("TITLE"), View("credits"));
    ExpectFrame(c.frameTop, "TITLE", "credits");
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), c.cursorRow);
  }
}

// Only a middle row recorded on row 25 is moved: from row 22 the middle row
// is written on row 24 and scrolled once, so the texts land on the frame's
// bottom edge, and their own line ends scroll the box once more.
TEST_F(BannerTest, FromRow22TheTextsLandOnTheBottomEdge) {
  platform::GotoXY(1, 22);
  DrawBanner(View("TITLE"), View("credits"));
  Row middle = Expected("", "", 2);
  for (size_t c = 0; c < middle.chars.size(); ++c)
    EXPECT_EQ(ScreenCell(static_cast<int>(c) + 1, 22).ch, static_cast<uint8_t>(middle.chars[c])) << c + 1;
  Row bottom = Expected("", "", 3);
  std::string edge = bottom.chars;
  edge.replace(2, 5, "TITLE");
  edge.replace(45, 7, "credits");
  for (size_t c = 0; c < edge.size(); ++c)
    EXPECT_EQ(ScreenCell(static_cast<int>(c) + 1, 23).ch, static_cast<uint8_t>(edge[c])) << c + 1;
  EXPECT_EQ(ScreenCell(3, 23).attr, kWhite);
  EXPECT_EQ(platform::WhereY(), 25);
}

TEST_F(BannerTest, LongTextsAreCut) {
  std::string title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";    // 40 characters
  std::string credits = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";  // 40 characters
  DrawBanner(ViewOf(title), ViewOf(credits));
  ExpectFrame(1, title.substr(0, 33), credits.substr(0, 32));
}

TEST_F(BannerTest, TopRowSpacesKeepTheCurrentColour) {
  LocalWrite(View("\x1b[44m"));
  DrawBanner(View("T"), View("C"));
  for (int column = 1; column <= 37; ++column) EXPECT_EQ(ScreenCell(column, 1).attr, 0x17) << column;
}

}  // namespace
