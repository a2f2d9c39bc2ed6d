// @-macro expansion: every macro's value, the matching rules, the files it
// reads, @CLS@, and the bounds on repetition, indexes and field lengths.
#include "kit/output/macros.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "kit/base/session_state.h"
#include "kit/console/local_console.h"
#include "kit/output/conference.h"
#include "kit/session/node_files.h"
#include "platform/host/host_files.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/screen.h"
#include "support/fake_port.h"
#include "support/fixtures.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::ScreenRowText;

// The result is built from the length and not from a terminator, so an empty expansion or an
// embedded zero byte would still compare exactly.
std::string Expand(const std::string& s) {
  Text text;
  for (char ch : s) text.Append(ch);
  ExpandMacros(text);
  return std::string(text.chars, text.length);
}

// Fixture with a known caller, configuration, conference list and BBS.DAT. Tests change a field in
// the working copies and then call Load, because the macros read the global images and not these
// copies.
class MacrosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Friday 5 July 1996, 9:05:07. The single-digit hour, minute and second show that @TIME@ pads
    // the last two but not the hour, giving "9:05:07".
    machine_fixture::FreshMachine({1996, 7, 5, 9, 5, 7, 0});
    platform::host::ScreenReset();
    AnsiReset();
    caller = fixtures::DefaultRemoteNodeRecord(3);
    config = fixtures::DefaultNodeConfig();
    // The top of the unsigned 16-bit range; a signed reading would print -1.
    Caller("SecurityLevel", 65535);
    Caller("PhoneNumber", "602-555-0142");
    Caller("LastConference", 7);
    Caller("MessagesPosted", 12);
    Caller("MessagesReceived", 34);
    Caller("UploadCount", 5);
    Caller("DownloadCount", 6);
    Caller("Ratio", 10);
    Caller("RatioType", 2);
    Caller("ComputerType", 1);
    Caller("TimePerDay", 90);
    Caller("TopUploadCps", 1650);
    Caller("TopDownloadCps", 3300);
    Caller("DailyDownloadLimit", -1);
    Caller("UploadKilobytes", 2000000);
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit in an
    // int before the minus sign is applied.
    Caller("DownloadKilobytes", -2147483647 - 1);
    Caller("TimesCalled", 321);
    Caller("TimeLeft", -5);
    Caller("NodeNumber", 3);
    Caller("BaudRate", 28800);
    Caller("CurrentConference", 2);
    // Indexes count from 0, so ComputerType 1 above selects "Amiga" and not "IBM PC".
    Config("ComputerTypeNames[0]", "IBM PC");
    Config("ComputerTypeNames[1]", "Amiga");
    Load();
    // Clears any conference a previous test read, so a name found later must come from this test's
    // own files.
    std::memset(&ConferenceRecord, 0, sizeof ConferenceRecord);
    std::string home = bbs.dir + "\\";
    // The length is passed as one byte, so the temporary directory with its closing backslash must
    // stay within 255 characters.
    HomeDir.Assign(TextView{home.data(), static_cast<uint8_t>(home.size())});
    ASSERT_TRUE(bbs.WriteConferences(fixtures::DefaultConferences()));
    // A negative total and a daily count of 65535 tell a signed 32-bit field from an unsigned
    // 16-bit one.
    ASSERT_TRUE(bbs.WriteBbsDat(fixtures::MakeBbsDat(-123456, 65535)));
    // With LocalMode set, @BAUD@ would give "Local" and hide the 28800 in the record.
    LocalMode = false;
    AnsiOn = true;
  }
  // The globals outlive the fixture, so the port and the home directory are reset here for the
  // next test, whether or not this one installed a port.
  void TearDown() override {
    platform::host::CloseAllHostFiles();
    fake_port::Remove();
    HomeDir.Clear();
  }

  // Changes the working copy and leaves NodeRecord alone until Load. A failed ASSERT returns from
  // this helper only; the calling test goes on with the old value.
  void Caller(const char* field, int64_t value) {
    ASSERT_TRUE(records::SetField(caller, records::kNodeRecordFields, field, value)) << field;
  }
  void Caller(const char* field, const std::string& text) {
    ASSERT_TRUE(records::SetField(caller, records::kNodeRecordFields, field, text)) << field;
  }
  void Config(const char* field, const std::string& text) {
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, field, text)) << field;
  }
  // Copies both images whole, so bytes poked straight into NodeRecord or NodeConfig are lost at
  // the next call. The sizes are checked first because memcpy would otherwise read past a shorter
  // copy.
  void Load() {
    ASSERT_EQ(caller.bytes.size(), sizeof NodeRecord.Bytes);
    ASSERT_EQ(config.bytes.size(), sizeof NodeConfig.Bytes);
    std::memcpy(NodeRecord.Bytes, caller.bytes.data(), sizeof NodeRecord.Bytes);
    std::memcpy(NodeConfig.Bytes, config.bytes.data(), sizeof NodeConfig.Bytes);
  }

  // Kept for the whole test, so successive Load calls build on earlier field changes.
  records::RecordBytes caller, config;
  fixtures::TempBbs bbs;
};

TEST_F(MacrosTest, EveryMacroGivesItsValue) {
  struct Case {
    const char* macro;
    std::string value;
  } cases[] = {
      {"@USERNAME@", fixtures::defaults::kUserName},
      {"@LOCATION@", fixtures::defaults::kUserLocation},
      {"@BOARDNAME@", fixtures::defaults::kBoardName},
      {"@SYSOP@", fixtures::defaults::kSysopName},
      {"@BBSLOCATION@", fixtures::defaults::kBbsLocation},
      {"@KITVERSION@", "2.62"},
      {"@SECLEVELS@", "65535"},
      {"@PHONENR@", "602-555-0142"},
      {"@LASTTIME@", fixtures::defaults::kLastCallTime},
      {"@LASTDATE@", fixtures::defaults::kLastCallDate},
      {"@LASTCONF@", "7"},
      {"@MPOSTED@", "12"},
      {"@MRECIVED@", "34"},
      {"@UPS@", "5"},
      {"@DOWNS@", "6"},
      {"@RATIO@", "10"},
      {"@RATIOTYPE@", "bytes only"},
      {"@COMPUTERTYPE@", "Amiga"},
      {"@TIMEDAY@", "90"},
      {"@TOPUPCPS@", "1650"},
      {"@TOPDOWNCPS@", "3300"},
      {"@DOWNBDAY@", "-1"},
      {"@UPK@", "2000000"},
      {"@DOWNK@", "-2147483648"},
      {"@CONFNAME@", "Programming"},
      {"@CALLS@", "321"},
      {"@TIMELEFT@", "-5"},
      {"@DATE@", "Fri 1996-07-05"},
      {"@TIME@", "9:05:07"},
      {"@NODENR@", "3"},
      {"@TOTALSCALLS@", "-123456"},
      {"@TODAYCALLS@", "65535"},
      {"@BAUD@", "28800"},
      {"@MOREOFF@", ""},
      {"@MOREON@", ""},
  };
  // The brackets make an empty value visible, as in "<>" for @MOREON@, and show that the text on
  // both sides survives.
  for (const Case& c : cases)
    EXPECT_EQ(Expand(std::string("<") + c.macro + ">"), "<" + c.value + ">") << c.macro;
  // The conference and BBS.DAT macros open files while expanding; each must be closed again by the
  // time the text is done.
  EXPECT_EQ(platform::host::OpenHostFileCount(), 0);
}

TEST_F(MacrosTest, NamesMatchWithoutRegardToCase) {
  EXPECT_EQ(Expand("@username@ @UserName@"),
            std::string(fixtures::defaults::kUserName) + " " + fixtures::defaults::kUserName);
  // Names the system never spelt otherwise do not match.
  EXPECT_EQ(Expand("@MRECEIVED@"), "@MRECEIVED@");
  EXPECT_EQ(Expand("@TOTALCALLS@"), "@TOTALCALLS@");
}

TEST_F(MacrosTest, RatioTypes) {
  // Type 2 is covered by the table of all macros. For an unknown type the value is the name as
  // typed, without its opening @ but with its closing one, so the caller's capitals or small
  // letters are kept.
  struct Case {
    int type;
    std::string text;
    std::string expected;
  } cases[] = {
      {0, "@RATIOTYPE@", "files+bytes"},
      {1, "@RATIOTYPE@", "files only"},
      {3, "@RATIOTYPE@", "disabled"},
      // The name as written is the value, and like every value it is not
      // searched: the search goes on after it.
      {4, "@RATIOTYPE@ @UPS@", "RATIOTYPE@ 5"},
      {4, "@ratiotype@UPS@", "ratiotype@UPS@"},  // "UPS@" after the value opens nothing
      {65535, "@RatioType@", "RatioType@"},
  };
  for (const Case& c : cases) {
    Caller("RatioType", c.type);
    Load();
    EXPECT_EQ(Expand(c.text), c.expected) << c.type << " " << c.text;
  }
}

TEST_F(MacrosTest, TheFirstAtThatOpensNoMacroEndsTheExpansion) {
  // Text before the stopping @ is already expanded and stays so: in the third case the first @UPS@
  // becomes 5, the unknown name ends the search, and the last @UPS@ is left as written.
  struct Case {
    const char* text;
    std::string expected;
  } cases[] = {
      {"mail me@home @USERNAME@", "mail me@home @USERNAME@"},
      {"@X1F@USERNAME@", "@X1F@USERNAME@"},
      {"@UPS@ and @ABCDEFGHIJKLMNOPQRSTU@ @UPS@", "5 and @ABCDEFGHIJKLMNOPQRSTU@ @UPS@"},
      {"ends in @", "ends in @"},
      {"@UPS", "@UPS"},
      {"@", "@"},
      {"no macro", "no macro"},
      {"@UPS@@DOWNS@@RATIO@", "5610"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expected) << c.text;
}

// A value goes in as it stands and the search goes on after it: a caller's
// name can neither clear the screens, nor make the door read a file, nor stop
// the macros that follow it.
TEST_F(MacrosTest, InsertedValuesAreNeverSearchedAgain) {
  // Each name would do harm if searched again: "x@SYSOP" followed by the spare @ would spell
  // @SYSOP@, @TOTALSCALLS@ would read the missing file, and @USERNAME@ would keep replacing
  // itself.
  struct Case {
    const char* userName;
    const char* text;
    std::string expected;
  } cases[] = {
      {"Bo@b", "@USERNAME@ @UPS@", "Bo@b 5"},
      {"x@SYSOP", "@USERNAME@@", "x@SYSOP@"},
      {"Bob@CLS@", "Hi @USERNAME@!", "Hi Bob@CLS@!"},
      {"@TOTALSCALLS@", "@USERNAME@ @DOWNS@", "@TOTALSCALLS@ 6"},
      {"x@USERNAME@", "@USERNAME@!", "x@USERNAME@!"},
      {"@USERNAME@", "@USERNAME@", "@USERNAME@"},
      {"@UPS@", "@USERNAME@@UPS@", "@UPS@5"},
  };
  // Without BBS.DAT a read of it would end the program with 103.
  bbs.Remove("BBS.DAT");
  // The fake line records what is sent to the caller, and the text on row 1 serves as a marker, so
  // a clear on either side would be noticed.
  fake_port::Line& line = fake_port::Install();
  platform::WriteStdOut("old screen", 10);
  for (const Case& c : cases) {
    Caller("UserName", c.userName);
    Load();
    EXPECT_EQ(Expand(c.text), c.expected) << c.userName << " in " << c.text;
  }
  EXPECT_EQ(line.sent, "");  // no clear-screen sequence went to the caller
  EXPECT_EQ(ScreenRowText(1), "old screen");
}

// 51 macros, as many as a text can hold, all expand: the guard of 64
// replacements is never reached by a text of its own.
TEST_F(MacrosTest, AFullTextOfMacrosExpandsWhole) {
  std::string text;
  for (int i = 0; i < 51; ++i) text += "@UPS@";
  // 51 times 5 characters is 255, the most a text can hold.
  ASSERT_EQ(text.size(), 255u);
  EXPECT_EQ(Expand(text), std::string(51, '5'));
}

TEST_F(MacrosTest, ComputerTypeBeyondTheNamesIsEmpty) {
  // 42 is the last valid index and 43 the first beyond the names; 65535 would be -1 if the type
  // were read as signed.
  struct Case {
    int type;
    std::string expected;
  } cases[] = {{0, "IBM PC"}, {42, "Last"}, {43, ""}, {1000, ""}, {65535, ""}};
  Config("ComputerTypeNames[42]", "Last");
  for (const Case& c : cases) {
    Caller("ComputerType", c.type);
    Load();
    EXPECT_EQ(Expand("[@COMPUTERTYPE@]"), "[" + c.expected + "]") << c.type;
  }
}

TEST_F(MacrosTest, StringFieldsAreCutAtTheirCapacity) {
  // The damage below goes straight into the image, so Load has to come first or it would overwrite
  // it.
  Load();
  // A damaged length byte claims more than the field holds.
  NodeRecord.Bytes[NodeRecordLayout::UserName.Offset] = 200;
  std::memset(NodeRecord.Bytes + NodeRecordLayout::UserName.Offset + 1, 'n', 30);
  // This byte directly follows the 30 name characters. It is not an 'n', so a value running even
  // one character too far fails the comparison.
  NodeRecord.Bytes[NodeRecordLayout::UserLocation.Offset] = 3;  // the next field
  EXPECT_EQ(Expand("@USERNAME@|"), std::string(30, 'n') + "|");
  NodeRecord.Bytes[NodeRecordLayout::LastCallTime.Offset] = 255;
  EXPECT_EQ(Expand("@LASTTIME@").size(), 8u);
}

TEST_F(MacrosTest, ReplacementsAreCutAtTheTextCapacity) {
  Config("SysopName", std::string(250, 's'));
  Load();
  // In full this would be 1 + 250 + 5 = 256 characters, one too many, so just the final "l" of "
  // tail" is lost.
  std::string expanded = Expand("@UPS@@SYSOP@ tail");
  EXPECT_EQ(expanded.size(), 255u);
  EXPECT_EQ(expanded, "5" + std::string(250, 's') + " tai");
}

// Values longer than their names first, then names longer than their values:
// the whole expansion fits, so nothing may be lost on the way.
TEST_F(MacrosTest, AnExpansionThatFitsIsWholeWhateverItsWayThere) {
  Caller("UploadKilobytes", 2000000000);
  Caller("TopDownloadCps", 7);
  Load();
  std::string text, expected;
  for (int i = 0; i < 19; ++i) text += "@UPK@", expected += "2000000000";
  for (int i = 0; i < 13; ++i) text += "@TOPDOWNCPS@", expected += "7";
  text += "end";
  expected += "end";
  // 19 * 5 + 13 * 12 + 3 = 254. Once the @UPK@ macros are replaced, the text would stand at 190 +
  // 156 + 3 = 349 characters, although the finished result has only 206. Expanding in place within
  // 255 would therefore lose the tail.
  ASSERT_EQ(text.size(), 254u);
  EXPECT_EQ(Expand(text), expected);
}

TEST_F(MacrosTest, BaudIsLocalInLocalMode) {
  // The record still says 28800, so the flag takes precedence over the stored rate. Load does not
  // touch the flag, which is why it is set back by hand below.
  LocalMode = true;
  EXPECT_EQ(Expand("@BAUD@"), "Local");
  Caller("BaudRate", -1);
  Load();
  LocalMode = false;
  EXPECT_EQ(Expand("@BAUD@"), "-1");
}

// Above 200 no conference is read, and the name is empty, never the name of
// the conference read before.
TEST_F(MacrosTest, ConferenceNameAboveTwoHundredIsEmpty) {
  Caller("CurrentConference", 201);
  Load();
  EXPECT_EQ(Expand("[@CONFNAME@]"), "[]");
  // Expanding the macro also sets the message path, here to the placeholder for no conference.
  EXPECT_EQ(std::string(MessageBasePath.chars, MessageBasePath.length), "NODIR");
  // A real conference is read in between, so that "Trading Post" is there to leak into the result
  // for 250 if the old record were reused.
  Caller("CurrentConference", 3);
  Load();
  EXPECT_EQ(Expand("@CONFNAME@"), "Trading Post");
  Caller("CurrentConference", 250);
  Load();
  EXPECT_EQ(Expand("[@CONFNAME@]"), "[]");
  EXPECT_EQ(std::string(MessageBasePath.chars, MessageBasePath.length), "NODIR");
}

TEST_F(MacrosTest, CallsAreReadAfreshForEveryMacro) {
  EXPECT_EQ(Expand("@TOTALSCALLS@"), "-123456");
  // Replaces the file between two expansions; counts remembered from the first would still give
  // -123456.
  ASSERT_TRUE(bbs.WriteBbsDat(fixtures::MakeBbsDat(7, 8)));
  EXPECT_EQ(Expand("@TOTALSCALLS@/@TODAYCALLS@"), "7/8");
}

TEST_F(MacrosTest, ClearScreenClearsBeforeTheTextIsShown) {
  fake_port::Line& line = fake_port::Install();
  platform::WriteStdOut("old screen", 10);
  // The macro acts during the expansion and leaves no text behind. Both spellings count, so the
  // caller receives the clear sequence twice.
  EXPECT_EQ(Expand("A@CLS@B@cls@"), "AB");
  EXPECT_EQ(ScreenRowText(1), "");
  EXPECT_EQ(line.sent, "\x1b[2J\x1b[H\x1b[2J\x1b[H");
}

// Has the plain function form RunProgram takes. The expanded text is dropped, since the exit code
// is what the callers check.
void ExpandCalls() {
  Text text;
  text.Assign("@TODAYCALLS@");
  ExpandMacros(text);
}

// The kit only reads BBS.DAT: a read-only file (a write-protected disk, a
// network share) gives its counts like any other.
TEST_F(MacrosTest, ReadOnlyBbsDatIsRead) {
  const char* argv[] = {"C:\\DOORS\\DOOR.EXE"};
  ASSERT_EQ(chmod(bbs.Path("BBS.DAT").c_str(), 0444), 0);
  // Run as a program first, so that a failed open shows up as an exit code; the direct call after
  // it checks the values.
  EXPECT_EQ(platform::host::RunProgram(ExpandCalls, 1, argv), 0);
  EXPECT_EQ(Expand("@TOTALSCALLS@/@TODAYCALLS@"), "-123456/65535");
}

TEST_F(MacrosTest, BbsDatThatCannotBeReadStopsTheProgram) {
  const char* argv[] = {"C:\\DOORS\\DOOR.EXE"};
  bbs.Remove("BBS.DAT");
  EXPECT_EQ(platform::host::RunProgram(ExpandCalls, 1, argv), 103);
  // This file opens but is too short for the read, which gives 100 instead of the 103 for a
  // missing file.
  ASSERT_TRUE(bbs.WriteFile("BBS.DAT", std::vector<uint8_t>(130, 0)));
  EXPECT_EQ(platform::host::RunProgram(ExpandCalls, 1, argv), 100);
  // A good file after two fatal endings shows that neither leaves anything behind that spoils the
  // next run.
  ASSERT_TRUE(bbs.WriteBbsDat(fixtures::MakeBbsDat(1, 2)));
  EXPECT_EQ(platform::host::RunProgram(ExpandCalls, 1, argv), 0);
}

}  // namespace
