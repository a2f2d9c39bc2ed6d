// The command line: the two passes, the node switch, the home directory, the
// help screen and the command-line error, each run inside the host run time
// so that the halts and their exit codes are real.
#include "kit/session/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/session/node_files.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

// Runs the command line parser as a small program inside the host run time and checks its exit
// code, the screen it leaves and the session globals it sets. The first pass stops at help or a
// malformed argument and handles quiet mode and BIOS output; then the home directory and node
// files are read, and the second pass lets switches override the node record. Those globals and
// the screen outlive a run, so tests that run the parser repeatedly reset the state that matters
// in between. The last tests call the environment lookup directly.
const std::string kRule = [] {
  std::string line;
  // The line character takes three bytes in UTF-8, so kRule.size() is 75, not 25. Comparisons with
  // screen rows count bytes, while ScreenCell counts columns.
  for (int i = 0; i < 25; ++i) line += "\u2500";
  return line;
}();

// The rows expected for each malformed argument, whatever was wrong with it. The empty rows at the
// end check that nothing is printed below the report.
const std::vector<std::string> kErrorReport = {
    "",
    "GANTRY 2.62: Abnormal termination.",
    "ERROR #2, Invalid or missing value in -N:x. \"x\" should be 0..9",
    "",
    "Use /? or -? for help with command line switches...",
    "",
    "",
};

void Parse() { ParseCommandLine(); }

// Entry 0 is screen row 1. If the screen gave fewer rows, resize would pad with empty strings, so
// indexing up to count stays valid.
std::vector<std::string> FirstRows(size_t count) {
  std::vector<std::string> rows = ScreenRows();
  rows.resize(count);
  return rows;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    std::filesystem::create_directory(bbs.Path("BBS"));
    // Maps drive C: to the temporary directory, so C:\BBS in a test means the BBS directory
    // created just above.
    setenv("GANTRY_DRIVE_C", bbs.dir.c_str(), 1);
  }
  // The variable belongs to the whole process; left set, it would point later tests at this
  // fixture's directory.
  void TearDown() override { unsetenv("GANTRY_DRIVE_C"); }

  // Both node files of `node` in C:\BBS.
  void WriteNodeFiles(int node, const records::RecordBytes& record) {
    // A failed ASSERT returns from this helper only, and the calling test goes on with its failure
    // recorded.
    ASSERT_TRUE(bbs.WriteFile("BBS/" + fixtures::NodeRecordName(node), record.bytes));
    ASSERT_TRUE(bbs.WriteFile("BBS/" + fixtures::NodeConfigName(node), fixtures::DefaultNodeConfig().bytes));
  }

  fixtures::TempBbs bbs;
};

TEST_F(CommandLineTest, HelpScreenShowsEverySwitchAndEndsWithCode0) {
  EXPECT_EQ(RunKit(Parse, {"-?"}), 0);
  // Twelve fixed rows, the credits row and one empty row after it.
  std::vector<std::string> rows = FirstRows(14);
  const std::vector<std::string> expected = {
      "",
      " Valid command line switches for all doors written with GANTRY V2.62",
      "",
      " -A  Force no ANSI color switch",
      " -C  Force no carrier checking switch",
      " -D  Force no direct screen writes switch",
      " -L  Force local mode switch",
      " -N  Node number switch",
      " -T  Time limit override switch",
      " -Q  Local quiet mode switch",
      " -?  This help screen switch",
      "",
  };
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;

  // The credits rule: a blank, 25 line characters, the bracketed credits
  // naming the kit, 25 more; on the one row of an 80-column screen.
  const std::string& credits = rows[12];
  // Has to hold before the cuts below: the sizes are unsigned, and a row shorter than 151 bytes
  // would make the subtraction wrap round.
  ASSERT_GT(credits.size(), 1 + 2 * kRule.size());
  EXPECT_EQ(credits.substr(0, 1 + kRule.size()), " " + kRule);
  EXPECT_EQ(credits.substr(credits.size() - kRule.size()), kRule);
  std::string middle = credits.substr(1 + kRule.size(), credits.size() - 1 - 2 * kRule.size());
  EXPECT_EQ(middle.front(), '[');
  EXPECT_EQ(middle.back(), ']');
  EXPECT_NE(middle.find("GANTRY"), std::string::npos);
  // Column 1 is the blank, so the 25 line characters fill columns 2 to 26. The cell holds the
  // character code 196, not the UTF-8 form that the row text uses.
  EXPECT_EQ(platform::host::ScreenCell(2, 13).ch, 196);
  EXPECT_EQ(platform::host::ScreenCell(26, 13).ch, 196);
  EXPECT_EQ(rows[13], "");
}

// An argument needs a switch character and something after it, and -N takes at most one character,
// so "-N3" passes but "-N12" and "-N:7" do not. One bad argument is enough, as "+Q" after a good
// "-N3" shows.
TEST_F(CommandLineTest, MalformedArgumentsEndWithCode2AndTheNodeSwitchText) {
  const std::vector<std::vector<std::string>> cases = {
      {"X"},    {"-"},    {"/"},    {""},          {"N3"},
      {"-N12"}, {"-N:7"}, {"/n12"}, {"-N3", "+Q"}, {"-N" + std::string(300, '7')},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    // SetUp runs once per test, not once per case, so the loop clears the state and the screen
    // itself.
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    EXPECT_EQ(RunKit(Parse, args), 2);
    EXPECT_EQ(FirstRows(kErrorReport.size()), kErrorReport);
  }
}

// Arguments are judged from left to right. In "-N3", "-?", "-" the help ends the program with 0
// before the lone "-" is reached; in "-N:7", "-?" the error comes first and the code is 2.
TEST_F(CommandLineTest, FirstMalformedArgumentOrHelpWinsWhicheverComesFirst) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string row2;
  };
  const std::string help = " Valid command line switches for all doors written with GANTRY V2.62";
  const std::string error = "GANTRY 2.62: Abnormal termination.";
  const std::vector<Case> cases = {
      {{"-?", "X"}, 0, help},  {{"/?", "-N12"}, 0, help},  {{"-N3", "-?", "-"}, 0, help},
      {{"X", "-?"}, 2, error}, {{"-N:7", "-?"}, 2, error},
  };
  // The node files exist and PCEXPRESS points to them, so the read flags can stay false only
  // because the program ended before reading.
  WriteNodeFiles(0, fixtures::DefaultNodeRecord(0));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    session_reset::ResetSessionState();
    platform::host::ScreenReset();
    EXPECT_EQ(RunKit(Parse, c.args, {"PCEXPRESS=C:\\BBS"}), c.code);
    EXPECT_EQ(platform::host::ScreenRowText(2), c.row2);
    // Both end the program in the first pass, before any node file is read.
    EXPECT_FALSE(NodeRecordRead);
    EXPECT_FALSE(NodeConfigRead);
    EXPECT_EQ(HomeDir.length, 0);
  }
}

// CommandLineError with the other codes and a message: not raised by the
// command line itself, but part of the report's definition.
struct ErrorCase {
  const char* message;
  uint8_t code;
  std::vector<std::string> rows;
};
// RaiseCurrentError takes no arguments, so the case reaches it through this pointer, which must be
// set before each run.
const ErrorCase* currentError = nullptr;
void RaiseCurrentError() { CommandLineError(View(currentError->message), currentError->code); }

// Without a message, the code's own text follows "ERROR #n,". With one, the message takes that
// place and the code's text moves to the next row.
TEST_F(CommandLineTest, ErrorReportByCodeAndMessage) {
  const std::vector<ErrorCase> cases = {
      {"",
       1,
       {"", "GANTRY 2.62: Abnormal termination.", "ERROR #1, Unknown or incorrect argument on command line.",
        "", "Use /? or -? for help with command line switches...", "", ""}},
      {"",
       3,
       {"", "GANTRY 2.62: Abnormal termination.",
        "ERROR #3, Invalid or missing value in -N:x. \"x\" should be 1..9", "",
        "Use /? or -? for help with command line switches...", "", ""}},
      {"Bad node",
       2,
       {"", "GANTRY 2.62: Abnormal termination.", "ERROR #2, Bad node",
        "Invalid or missing value in -N:x. \"x\" should be 0..9", "",
        "Use /? or -? for help with command line switches...", "", ""}},
      // A code without a text leaves the "ERROR #" line open until the empty line ends it.
      {"",
       200,
       {"", "GANTRY 2.62: Abnormal termination.", "ERROR #200,",
        "Use /? or -? for help with command line switches...", "", ""}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.code);
    platform::host::ScreenReset();
    currentError = &c;
    EXPECT_EQ(RunKit(RaiseCurrentError, {}), c.code);
    EXPECT_EQ(FirstRows(c.rows.size()), c.rows);
  }
}

// A missing or non-digit character selects node 0 and does not keep the earlier choice: "-N5",
// "-NX" ends at 0. Unknown switches such as -X and -Z3 are passed over without an error.
TEST_F(CommandLineTest, NodeSwitchTakesOneCharacterAndTheLastOneWins) {
  struct Case {
    std::vector<std::string> args;
    uint8_t node;
  };
  const std::vector<Case> cases = {
      {{}, 0},
      {{"-N7"}, 7},
      {{"/n7"}, 7},
      {{"-n3"}, 3},
      {{"-N3", "-N5"}, 5},
      {{"-N5", "-N"}, 0},
      {{"-N5", "-NX"}, 0},
      {{"-N5", "-N "}, 0},
      {{"-N9", "-X", "-Z3"}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    session_reset::ResetSessionState();
    EXPECT_EQ(RunKit(Parse, c.args), 0);
    EXPECT_EQ(Node, c.node);
  }
}

TEST_F(CommandLineTest, ArgumentBufferCutsAnyArgumentAt255Characters) {
  // 400 characters in all. The switch letter is the second one, so the cut leaves -q working.
  std::string longSwitch = "-q" + std::string(398, 'x');
  EXPECT_EQ(RunKit(Parse, {longSwitch}), 0);
  EXPECT_TRUE(QuietMode);
  ASSERT_EQ(ArgumentBuffer.length, 255);
  EXPECT_EQ(std::string(ArgumentBuffer.chars, 255), longSwitch.substr(0, 255));

  // Bytes of any value after the switch character are only carried.
  session_reset::ResetSessionState();
  EXPECT_EQ(RunKit(Parse, {std::string("-\xC4\x01\xFF", 4), "/\x7F"}), 0);
  EXPECT_EQ(Node, 0);
}

// Both switch characters and both letter cases are accepted. The run without arguments comes first
// to show the defaults.
TEST_F(CommandLineTest, FirstPassSwitchesSetQuietModeAndBiosOutput) {
  EXPECT_EQ(RunKit(Parse, {}), 0);
  EXPECT_FALSE(QuietMode);
  EXPECT_TRUE(platform::host::DirectVideo());

  EXPECT_EQ(RunKit(Parse, {"/Q", "-d"}), 0);
  EXPECT_TRUE(QuietMode);
  EXPECT_FALSE(platform::host::DirectVideo());
}

// A backslash is added unless the value already ends in a backslash or "/". An empty or missing
// value stays empty and gets no separator. The name is matched in upper case, so a lower-case
// "pcexpress" entry is not found.
TEST_F(CommandLineTest, HomeDirectoryEndsInOneSeparator) {
  struct Case {
    std::vector<std::string> env;
    std::string homeDir;
  };
  std::string longDir = "C:\\" + std::string(96, 'D');
  const std::vector<Case> cases = {
      {{"PCEXPRESS=C:\\BBS"}, "C:\\BBS\\"},
      {{"PCEXPRESS=C:\\BBS\\"}, "C:\\BBS\\"},
      // A host path's own closing "/" is its separator: no second one.
      {{"PCEXPRESS=/srv/bbs/"}, "/srv/bbs/"},
      {{"PCEXPRESS=/srv/bbs"}, "/srv/bbs\\"},
      {{"PCEXPRESS=/"}, "/"},
      {{"PATH=C:\\DOS", "PCEXPRESS=D:\\"}, "D:\\"},
      {{}, ""},
      {{"PCEXPRESS="}, ""},
      {{"pcexpress=C:\\LOWER"}, ""},
      // Cut to 79 characters after the backslash is added, which cuts it off again.
      {{"PCEXPRESS=" + longDir}, longDir.substr(0, 79)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.env));
    session_reset::ResetSessionState();
    EXPECT_EQ(RunKit(Parse, {}, c.env), 0);
    EXPECT_EQ(std::string(HomeDir.chars, HomeDir.length), c.homeDir);
  }
}

TEST_F(CommandLineTest, NodeFilesAreReadFromTheHomeDirectoryForTheSelectedNode) {
  WriteNodeFiles(0, fixtures::DefaultNodeRecord(0));
  WriteNodeFiles(3, fixtures::DefaultNodeRecord(3));

  EXPECT_EQ(RunKit(Parse, {}, {"PCEXPRESS=C:\\BBS"}), 0);
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_TRUE(NodeConfigRead);
  EXPECT_EQ(NodeRecord.NodeNumber(), 0);

  // Clears the read flags of the previous run; otherwise a true flag would not prove that this run
  // read anything.
  session_reset::ResetSessionState();
  EXPECT_EQ(RunKit(Parse, {"-N3"}, {"PCEXPRESS=C:\\BBS\\"}), 0);
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_EQ(NodeRecord.NodeNumber(), 3);

  session_reset::ResetSessionState();
  // No files were written for node 4. The parser still ends normally, and only the flags tell that
  // nothing was read.
  EXPECT_EQ(RunKit(Parse, {"-N4"}, {"PCEXPRESS=C:\\BBS"}), 0);
  EXPECT_FALSE(NodeRecordRead);
  EXPECT_FALSE(NodeConfigRead);
}

TEST_F(CommandLineTest, WithoutPcexpressTheFilesAreLookedForInTheCurrentDirectory) {
  WriteNodeFiles(0, fixtures::DefaultNodeRecord(0));
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(bbs.Path("BBS"));
  int code = RunKit(Parse, {});
  // The current directory is shared by the whole process, so it is put back before the results are
  // checked.
  std::filesystem::current_path(previous);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_TRUE(NodeConfigRead);
}

TEST_F(CommandLineTest, SecondPassOverridesWhatTheNodeRecordSays) {
  records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(0);
  // Gives -A something to turn off: the first run shows the record's ANSI setting taking effect,
  // the second shows the switch winning.
  records::SetField(caller, records::kNodeRecordFields, "AnsiEnabled", 1);
  WriteNodeFiles(0, caller);

  EXPECT_EQ(RunKit(Parse, {}, {"PCEXPRESS=C:\\BBS"}), 0);
  EXPECT_TRUE(AnsiOn);
  EXPECT_FALSE(LocalMode);
  EXPECT_TRUE(TimeLimitOn);
  EXPECT_TRUE(CarrierCheck);

  session_reset::ResetSessionState();
  EXPECT_EQ(RunKit(Parse, {"/a", "-L", "-t", "/C"}, {"PCEXPRESS=C:\\BBS"}), 0);
  // Confirms that the record was loaded in this run too, so the values below come from the
  // switches and not from a missing file.
  EXPECT_TRUE(NodeRecordRead);
  EXPECT_FALSE(AnsiOn);
  EXPECT_TRUE(LocalMode);
  EXPECT_FALSE(TimeLimitOn);
  EXPECT_FALSE(CarrierCheck);
}

// GetEnvVar on its own.
const char* lookupName = nullptr;
std::string lookupValue;
// Runs as the program itself, so that the lookup sees the environment handed to that run. Name and
// result travel through the globals above.
void LookUp() {
  Text value = GetEnvVar(View(lookupName));
  lookupValue.assign(value.chars, value.length);
}

// The whole name must match: "PCEX" finds nothing, and PCEXPRESSX, though listed earlier, is not
// taken for PCEXPRESS. Of two equal names the first wins. "mixed" is looked up as MIXED and so
// misses the lower-case entry.
TEST_F(CommandLineTest, EnvironmentLookupMatchesTheUpperCasedNameAndCutsTheValue) {
  std::string longValue(300, 'v');
  const std::vector<std::string> env = {"PATH=C:\\DOS",     "PCEXPRESSX=other", "PCEXPRESS=C:\\BBS",
                                        "PCEXPRESS=second", "EMPTY=",           "LONG=" + longValue,
                                        "mixed=lower"};
  struct Case {
    const char* name;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"pcexpress", "C:\\BBS"}, {"PCEXPRESSX", "other"}, {"PCEX", ""},
      {"Path", "C:\\DOS"},      {"EMPTY", ""},           {"LONG", longValue.substr(0, 255)},
      {"MISSING", ""},          {"mixed", ""},           {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lookupName = c.name;
    // A marker that differs from an empty result, so a lookup that never ran cannot pass for one
    // that found nothing.
    lookupValue = "unset";
    EXPECT_EQ(RunKit(LookUp, {}, env), 0);
    EXPECT_EQ(lookupValue, c.value);
  }
}

TEST_F(CommandLineTest, EnvironmentLookupNeverReadsPastAnEntrysEnd) {
  // An entry without "=" whose storage goes on with bytes that would
  // complete a match: a name holding a NUL must stop at the entry's end.
  static const char entry[] = "A\0=evil";
  const char* const envp[] = {entry, nullptr};
  const char* const argv[] = {"C:\\DOORS\\DROPSHIM.EXE", nullptr};
  lookupValue = "unset";
  // Calls RunProgram directly so that the entry keeps its own storage, including the bytes behind
  // its NUL.
  EXPECT_EQ(platform::host::RunProgram(
                [] {
                  // The length of 2 makes the NUL part of the name. A comparison of two bytes that
                  // ignored the entry's end would match "A" and the NUL, find "=" next and return
                  // "evil".
                  Text value = GetEnvVar(TextView{"A\0", 2});
                  lookupValue.assign(value.chars, value.length);
                },
                1, argv, envp),
            0);
  EXPECT_EQ(lookupValue, "");
}

}  // namespace
