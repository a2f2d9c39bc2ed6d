// Pipe colour codes and @X colour codes: the sequences each code gives, what
// stays text, and what ANSI off does.
#include "kit/output/colour_codes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/base/session_state.h"
#include "kit/session/node_files.h"

namespace {

// The start of an ANSI sequence. The expected texts add only the parameters, and the final m where
// there is one.
const std::string E = "\x1b[";

std::string Str(const Text& text) { return std::string(text.chars, text.length); }

Text MakeTextOf(const std::string& s) {
  Text text;
  for (char ch : s) text.Append(ch);
  return text;
}

// Runs the pipe pass alone, so @X codes in the input stay text. The expansion happens in place in
// the Text.
std::string Pipe(const std::string& s) {
  Text text = MakeTextOf(s);
  ExpandPipeCodes(text);
  return Str(text);
}

// The counterpart for the @X pass; pipe codes in the input are left alone.
std::string XCodes(const std::string& s) {
  Text text = MakeTextOf(s);
  ExpandXCodes(text);
  return Str(text);
}

// Writes straight into the node configuration image that the expanders read. The field holds ten
// characters, so a longer value cannot be stored whole.
void SetColourString(uint8_t number, const std::string& value) {
  SetImageString(NodeConfig.Bytes, NodeConfigImage::ColourStringOffset(number), 10,
                 TextView{value.data(), static_cast<uint8_t>(value.size())});
}

class ColourCodesTest : public ::testing::Test {
 protected:
  // ANSI state and node configuration are globals that the tests below change (ANSI off, a damaged
  // length byte), so each test starts by setting them again. The stored texts have no final m,
  // which makes it visible if an expansion adds something to them.
  void SetUp() override {
    AnsiOn = true;
    SetColourString(1, E + "0;37");
    SetColourString(2, E + "0;1;34");
    SetColourString(3, "|07@X1F");  // a colour text is used as stored, never expanded again
    SetColourString(4, E + "0;34");
  }
};

// Bit 3 of the value adds brightness and bit 7 blinking: 143 = 128 + 15 gives 5;1;37. The colour
// number is an index into AnsiColourDigit, as the two systems order colours differently: index 6
// holds '3', hence 33 and 43. A background made with `true` continues an open sequence with a
// semicolon; with `false` it starts its own.
TEST_F(ColourCodesTest, ForegroundAndBackgroundParts) {
  struct Case {
    uint8_t value;
    std::string expected;
  } cases[] = {
      {0, E + "0;30"},   {7, E + "0;37"},   {9, E + "0;1;34"},   {15, E + "0;1;37"},
      {128, E + "5;30"}, {129, E + "5;34"}, {143, E + "5;1;37"}, {6, E + "0;33"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(AnsiForeground(c.value)), c.expected) << int(c.value);

  EXPECT_EQ(Str(AnsiBackground(1, true)), ";44");
  EXPECT_EQ(Str(AnsiBackground(6, true)), ";43");
  EXPECT_EQ(Str(AnsiBackground(4, false)), E + "41");
  EXPECT_EQ(std::string(AnsiColourDigit), "04261537");
}

TEST_F(ColourCodesTest, EveryPipeColourCode) {
  // By colour number: foreground, bright, blinking, blinking bright, background.
  struct Row {
    int colour;
    const char* fg;
    const char* bright;
    const char* blink;
    const char* blinkBright;
    const char* bg;
  } rows[] = {
      {0, "0;30", "0;1;30", "5;30", "5;1;30", "40"}, {1, "0;34", "0;1;34", "5;34", "5;1;34", "44"},
      {2, "0;32", "0;1;32", "5;32", "5;1;32", "42"}, {3, "0;36", "0;1;36", "5;36", "5;1;36", "46"},
      {4, "0;31", "0;1;31", "5;31", "5;1;31", "41"}, {5, "0;35", "0;1;35", "5;35", "5;1;35", "45"},
      {6, "0;33", "0;1;33", "5;33", "5;1;33", "43"}, {7, "0;37", "0;1;37", "5;37", "5;1;37", "47"},
  };
  auto code = [](int n) {
    // Room for the bar, two digits and the terminating zero. The zero padding is needed because a
    // code always has two digits: colour 4 is |04.
    char buf[4];
    std::snprintf(buf, sizeof buf, "|%02d", n);
    return std::string(buf);
  };
  // The five groups lie at fixed distances from the colour number. For colour 4 they are |04, |12,
  // |24, |32 and |44, giving 0;31, 0;1;31, 5;31, 5;1;31 and 41.
  for (const Row& r : rows) {
    EXPECT_EQ(Pipe(code(r.colour) + "x"), E + r.fg + "mx");
    EXPECT_EQ(Pipe(code(r.colour + 8)), E + r.bright + "m");
    EXPECT_EQ(Pipe(code(r.colour + 20)), E + r.blink + "m");
    EXPECT_EQ(Pipe(code(r.colour + 28)), E + r.blinkBright + "m");
    EXPECT_EQ(Pipe(code(r.colour + 40)), E + r.bg + "m");
  }
  // 51 to 54 are the colour texts as stored, with nothing added.
  EXPECT_EQ(Pipe("|51|52|53|54"), E + "0;37" + E + "0;1;34" + "|07@X1F" + E + "0;34");
}

TEST_F(ColourCodesTest, ColourTextWithADamagedLengthIsCutAtItsCapacity) {
  // A length byte that claims more than the ten characters of the field
  // must not reach into the next field.
  SetColourString(1, "0123456789");
  // Done after SetColourString, which stores the true length of 10 in this byte. Both |51 and @X91
  // read this field, so both passes must apply the limit.
  NodeConfig.Bytes[NodeConfigLayout::ColourString1.Offset] = 255;
  EXPECT_EQ(Pipe("<|51>"), "<0123456789>");
  EXPECT_EQ(XCodes("<@X91>"), "<0123456789>");
}

// A code is well formed when a digit 0 to 5 and a second digit follow the bar. So |59 disappears
// although it means nothing, while |60 and |A1 stay as text. In "||07x" the first bar is text and
// the search starts afresh at the second.
TEST_F(ColourCodesTest, PipeTextThatIsNoCodeOrHasNoMeaning) {
  struct Case {
    const char* input;
    std::string expected;
  } cases[] = {
      {"end|", "end|"},
      {"end|0", "end|0"},
      {"|6x|7", "|6x|7"},
      {"|60|99|A1|1", "|60|99|A1|1"},
      {"a|59b|18c", "abc"},  // well formed, no meaning: removed
      {"|16|19|36|39|48|50|55", ""},
      {"||07x", "|" + E + "0;37mx"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Pipe(c.input), c.expected) << c.input;
}

// Turning ANSI off changes what a code gives, not what counts as one: |59 and @X91 vanish like the
// others, while the lone bar and @XG1 remain.
TEST_F(ColourCodesTest, AnsiOffRemovesEveryCode) {
  AnsiOn = false;
  EXPECT_EQ(Pipe("|07Usage |51x|59|"), "Usage x|");
  EXPECT_EQ(XCodes("@X1FWorld@X91@XG1"), "World@XG1");
  // Both passes, as the output path runs them.
  Text text = MakeTextOf("|15Hello@X1FWorld");
  ExpandPipeCodes(text);
  ExpandXCodes(text);
  EXPECT_EQ(Str(text), "HelloWorld");
}

// The 250 letters leave room for five characters, but the sequence for |07 has seven. It is cut
// after "0;3", and the z behind it is lost as well. The result stays at 255 instead of running
// over.
TEST_F(ColourCodesTest, ExpansionIsCutAtTheCapacity) {
  std::string text(250, 'a');
  std::string expanded = Pipe(text + "|07z");
  EXPECT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded, text + (E + "0;37m").substr(0, 5));
  EXPECT_EQ(XCodes(text + "@X07").size(), 255u);
}

// The @X matrix: rows are the second digit, columns the first digit 0..8.
const char* const kXMatrix[16][9] = {
    {"0m\x1b[0;30m", "0;30;44m", "0;30;42m", "0;30;46m", "0;30;41m", "0;30;45m", "0;30;43m", "0;30;47m",
     "0;30m\x1b[5m"},
    {"0m\x1b[0;34m", "0;34;44m", "0;34;42m", "0;34;46m", "0;34;41m", "0;34;45m", "0;34;43m", "0;34;47m",
     "0;34m\x1b[5m"},
    {"0m\x1b[0;32m", "0;32;44m", "0;32;42m", "0;32;46m", "0;32;41m", "0;32;45m", "0;32;43m", "0;32;47m",
     "0;32m\x1b[5m"},
    {"0m\x1b[0;36m", "0;36;44m", "0;36;42m", "0;36;46m", "0;36;41m", "0;36;45m", "0;36;43m", "0;36;47m",
     "0;36m\x1b[5m"},
    {"0m\x1b[0;31m", "0;31;44m", "0;31;42m", "0;31;46m", "0;31;41m", "0;31;45m", "0;31;43m", "0;31;47m",
     "0;31m\x1b[5m"},
    {"0m\x1b[0;35m", "0;35;44m", "0;35;42m", "0;35;46m", "0;35;41m", "0;35;45m", "0;35;43m", "0;35;47m",
     "0;35m\x1b[5m"},
    {"0m\x1b[0;33m", "0;33;44m", "0;33;42m", "0;33;46m", "0;33;41m", "0;33;45m", "0;33;43m", "0;33;47m",
     "0;33m\x1b[5m"},
    {"0m\x1b[0;37m", "0;37;44m", "0;37;42m", "0;37;46m", "0;37;41m", "0;37;45m", "0;37;43m", "0;37;47m",
     "0;37m\x1b[5m"},
    {"0m\x1b[1;30m", "1;30;44m", "1;30;42m", "1;30;46m", "1;30;41m", "1;30;45m", "1;30;43m", "1;30;47m",
     "1;30m\x1b[5m"},
    {"0m\x1b[1;34m", "34;44m", "34;42m", "34;46m", "34;41m", "34;45m", "34;43m", "34;47m", "0;34m\x1b[5m"},
    {"0m\x1b[1;32m", "32;44m", "32;42m", "32;46m", "32;41m", "32;45m", "32;43m", "32;47m", "0;32m\x1b[5m"},
    {"0m\x1b[1;36m", "36;44m", "36;42m", "36;46m", "36;41m", "36;45m", "36;43m", "36;47m", "0;36m\x1b[5m"},
    {"0m\x1b[1;31m", "31;44m", "31;42m", "31;46m", "31;41m", "31;45m", "31;43m", "31;47m", "0;31m\x1b[5m"},
    {"0m\x1b[1;35m", "35;44m", "35;42m", "35;46m", "35;41m", "35;45m", "35;43m", "35;47m", "0;35m\x1b[5m"},
    {"0m\x1b[1;33m", "33;44m", "33;42m", "33;46m", "33;41m", "33;45m", "33;43m", "33;47m", "0;33m\x1b[5m"},
    {"0m\x1b[1;37m", "37;44m", "37;42m", "37;46m", "37;41m", "37;45m", "37;43m", "37;47m", "0;37m\x1b[5m"},
};
// Turns an index into its digit. Upper case matters, since a lower-case digit has no entry in the
// matrix.
const char kHex[] = "0123456789ABCDEF";

TEST_F(ColourCodesTest, EveryXCodeOfTheMatrix) {
  for (int first = 0; first <= 8; ++first) {
    for (int second = 0; second < 16; ++second) {
      std::string code = std::string("@X") + kHex[first] + kHex[second];
      // The row is the second digit and the column the first, the reverse of their order in the
      // code: @X1F is kXMatrix[15][1], "37;44m". The letters around the code show that exactly its
      // four characters are replaced.
      EXPECT_EQ(XCodes("a" + code + "b"), "a" + E + kXMatrix[second][first] + "b") << code;
    }
  }
}

// First digit 9 leaves the matrix: 0 gives a plain reset, 1 to 4 the stored colour texts, and 5 to
// F nothing, though the code is still removed. The third text contains @X1F itself and must come
// out untouched, so the search goes on behind the inserted text.
TEST_F(ColourCodesTest, XCodesWithFirstDigitNine) {
  EXPECT_EQ(XCodes("@X90"), E + "00m");
  EXPECT_EQ(XCodes("@X91@X92@X93@X94"), E + "0;37" + E + "0;1;34" + "|07@X1F" + E + "0;34");
  for (const char* code : {"@X95", "@X99", "@X9A", "@X9F"})
    EXPECT_EQ(XCodes(std::string("<") + code + ">"), "<>") << code;
}

// Recognising a code and finding its meaning are separate steps. A lower-case f counts as a hex
// digit, so @X1f is taken out, but it selects no colour. G is no hex digit, so @XG1 and @X1G are
// never codes and stay whole.
TEST_F(ColourCodesTest, XCodeLettersAndTextThatIsNoCode) {
  struct Case {
    const char* input;
    std::string expected;
  } cases[] = {
      {"@x1F", E + "37;44m"},  // the X in either case
      {"@X1F", E + "37;44m"},
      {"@x1fz", "z"},  // well formed, but a lower-case digit has no entry
      {"@X1f", ""},
      {"@XG1", "@XG1"},
      {"@X1G", "@X1G"},
      {"@Y12", "@Y12"},
      {"@USERNAME@", "@USERNAME@"},  // a macro left behind passes through
      {"mail@X1", "mail@X1"},        // too short at the end
      {"@@X07", "@" + E + "0m" + E + "0;37m"},
  };
  for (const Case& c : cases) EXPECT_EQ(XCodes(c.input), c.expected) << c.input;
}

}  // namespace
