// The DOS platform layer in DOSBox: PROBE.COM (platform_probe.cpp) runs one
// scenario per case and writes what it saw; the values expected here are
// DOS's own (error numbers, PSP layout, command-tail splitting) and the run
// time's rules (exit chain, run-time errors, heap hook answers). All cases
// share one DOSBox run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"

namespace {

using Results = std::map<std::string, std::vector<std::string>>;

// Each name is passed to PROBE.COM as its first argument, and ProgramMain compares it exactly,
// capitals included. A name it does not know runs no scenario, yet the program still ends with
// code 3.
const char* const kScenarios[] = {"ARGS", "ENV", "DIVIDE", "CHAIN", "RUNERROR", "HEAP",  "FILES",  "TICK",
                                  "IRQ",  "FAR", "BIOS",   "KEYS",  "CLOCK",    "DELAY", "MEMORY", "SCROLL"};

// One DOSBox run serves the whole suite, so its state is static. The tests only read what their
// scenario left behind: PROBE.TXT, the exit code and the screen dump.
class DosPlatform : public ::testing::Test {
 protected:
  // Order matters here: the drive must exist before files are copied to it and the session gets
  // its directory, and the cases must be added before Run.
  static void SetUpTestSuite() {
    drive = std::make_unique<fixtures::TempBbs>();
    std::filesystem::copy_file(BuiltDosProgram("PROBE.COM"), drive->Path("PROBE.COM"));
    // The FILES scenario asks for the attributes of SUBDIR in its own directory, so it has to be
    // there before the run.
    std::filesystem::create_directories(drive->Path("FILES/SUBDIR"));
    session = std::make_unique<DosBoxSession>(drive->dir);
    session->AddSetup("SET PROBE_A=1");
    // The blank in the value shows that an environment entry comes back whole.
    session->AddSetup("SET PROBE_WORDS=two words");
    for (const char* scenario : kScenarios) {
      std::string command = std::string("C:\\PROBE.COM ") + scenario;
      // The uneven runs of blanks must not produce empty arguments.
      if (std::string(scenario) == "ARGS") command += " one  two   /x-y";
      // The scenario name is also the key used later for the exit code, the screen dump and the
      // directory that Read looks in.
      session->AddCase({scenario, scenario, command, true});
    }
    // The same program from an image past 48 KiB, packed under it.
    std::filesystem::copy_file(BuiltDosProgram("BIGPROBE.COM"), drive->Path("BIGPROBE.COM"));
    // A separate name keeps these results apart from those of ARGS, which runs the same scenario.
    session->AddCase({"BIGARGS", "BIGARGS", "C:\\BIGPROBE.COM ARGS one  two   /x-y", true});
    // The outcome is only stored here; SetUp checks it for each test.
    ran = session->Run(&error);
  }
  static void TearDownTestSuite() {
    // The session goes first, as it was given the drive's directory.
    session.reset();
    drive.reset();
  }
  // A failed assertion here skips the test body, so a run that failed shows its own error and not
  // a list of missing values.
  void SetUp() override { ASSERT_TRUE(ran) << error; }

  // Values are kept in file order under their name, so a repeated name such as "arg" gives a list.
  // A file that cannot be opened gives an empty map.
  static Results Read(const std::string& scenario) {
    Results results;
    std::ifstream in(drive->Path(scenario + "/PROBE.TXT"), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
      // The probe ends lines with CR LF; getline takes only the LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Only the first blank separates, so "env PROBE_WORDS=two words" keeps the blank in its
      // value.
      size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      results[line.substr(0, space)].push_back(line.substr(space + 1));
    }
    return results;
  }
  static std::string One(const Results& results, const std::string& name) {
    auto it = results.find(name);
    // A name that is absent or occurs more than once gives a marker text, which fails the
    // comparison and shows the name.
    return it == results.end() || it->second.size() != 1 ? "<" + name + " missing>" : it->second[0];
  }
  // The value each name has in the results, one line per name.
  using Expected = std::vector<std::pair<std::string, std::string>>;
  static void ExpectValues(const Results& results, const Expected& expected) {
    for (const auto& [name, value] : expected) EXPECT_EQ(One(results, name), value) << name;
  }
  static std::string ScreenText(const std::string& scenario) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(session->ScreenDumpPath(scenario), dump)) << scenario;
    std::string text;
    // Rows are joined by line feeds, so a text searched for must stand within one row.
    for (const std::string& row : dump.rows) text += row + "\n";
    return text;
  }

  static std::unique_ptr<fixtures::TempBbs> drive;
  static std::unique_ptr<DosBoxSession> session;
  static bool ran;
  static std::string error;
};
std::unique_ptr<fixtures::TempBbs> DosPlatform::drive;
std::unique_ptr<DosBoxSession> DosPlatform::session;
bool DosPlatform::ran = false;
std::string DosPlatform::error;

TEST_F(DosPlatform, CommandTailSplitAtBlanksAndArgumentZeroIsTheFullPath) {
  Results r = Read("ARGS");
  // The probe asks for argument 1, "ARGS", with room for 2 characters and gets "AR". Count leaves
  // out argument 0, so "past" asks for number 5 and must be refused.
  ExpectValues(r, {{"count", "4"}, {"arg0", "C:\\PROBE.COM"}, {"cut", "AR"}, {"past", "0"}});
  EXPECT_EQ(r["arg"], (std::vector<std::string>{"ARGS", "one", "two", "/x-y"}));
  // ProgramMain ends with Halt(3), so 3 means the scenario returned normally.
  EXPECT_EQ(session->ExitCode("ARGS"), 3);
}

TEST_F(DosPlatform, AnImagePast48KiBIsPackedUnderItAndRunsTheSame) {
  EXPECT_LT(std::filesystem::file_size(drive->Path("BIGPROBE.COM")), 48u * 1024);
  Results r = Read("BIGARGS");
  EXPECT_EQ(One(r, "count"), "4");
  EXPECT_EQ(One(r, "arg0"), "C:\\BIGPROBE.COM");
  EXPECT_EQ(r["arg"], (std::vector<std::string>{"ARGS", "one", "two", "/x-y"}));
  EXPECT_EQ(session->ExitCode("BIGARGS"), 3);
}

TEST_F(DosPlatform, FillsCopiesAndSearchesAtEveryLengthAndAlignment) {
  // Lengths 0 to 11 at offsets 0 to 3 into a guarded buffer, each checked
  // against a byte-by-byte store.
  Results r = Read("MEMORY");
  // 4 offsets times 12 lengths. Without this count, loops that ran no case would also report 0
  // wrong.
  EXPECT_EQ(One(r, "cases"), "48");
  EXPECT_EQ(One(r, "fill-wrong"), "0");
  EXPECT_EQ(One(r, "copy-wrong"), "0");
  // The search over the same lengths and alignments, the byte at each place
  // or at none (4 offsets times the 78 places and nones of lengths 0 to 11).
  EXPECT_EQ(One(r, "searches"), "312");
  EXPECT_EQ(One(r, "find-wrong"), "0");
}

TEST_F(DosPlatform, AWindowScrollsAloneAndTheWholeScreenScrollsWhole) {
  Results r = Read("SCROLL");
  // Each value counts wrong cells. In the window, row 5 must take what row 6 held: at column 11
  // that is 'A' + (6 * 7 + 11) % 26, a 'B'. Row 6 comes blank, and cells outside stay as they
  // were.
  for (const char* check :
       {"window-wrong-direct", "screen-wrong-direct", "window-wrong-bios", "screen-wrong-bios"})
    EXPECT_EQ(One(r, check), "0") << check;
}

TEST_F(DosPlatform, EnvironmentEntriesAsSet) {
  Results r = Read("ENV");
  EXPECT_EQ(r["env"], (std::vector<std::string>{"PROBE_A=1", "PROBE_WORDS=two words"}));
}

TEST_F(DosPlatform, RunTimeErrorsReachTheExitChainAndTheOneLineReport) {
  // A division by zero is run-time error 200, seen by the exit steps.
  Results divide = Read("DIVIDE");
  ExpectValues(divide, {{"exitcode", "200"}, {"pending", "1"}});
  // The line after the division must not be reached.
  EXPECT_EQ(divide.count("survived"), 0u);
  EXPECT_EQ(session->ExitCode("DIVIDE"), 200);
  // The address depends on where the program is loaded, so only its form is checked.
  const std::regex report200("Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  EXPECT_TRUE(std::regex_search(ScreenText("DIVIDE"), report200)) << ScreenText("DIVIDE");
  EXPECT_EQ(session->ExitCode("RUNERROR"), 201);
  const std::regex report201("Runtime error 201 at [0-9A-F]{4}:[0-9A-F]{4}\\.");
  EXPECT_TRUE(std::regex_search(ScreenText("RUNERROR"), report201)) << ScreenText("RUNERROR");
}

TEST_F(DosPlatform, ExitStepsNewestFirstAndAHaltEndsOnlyItsStep) {
  Results r = Read("CHAIN");
  // Halt(5) runs SecondStep, set last, which sees 5. It puts FirstStep back and calls Halt(9), so
  // FirstStep sees 9, and 9 is also the final exit code.
  ExpectValues(r, {{"second", "5"}, {"first", "9"}});
  EXPECT_EQ(r.count("after-halt"), 0u);
  EXPECT_EQ(session->ExitCode("CHAIN"), 9);
  EXPECT_EQ(ScreenText("CHAIN").find("Runtime error"), std::string::npos);
}

TEST_F(DosPlatform, HeapHookAnswersAndFreedBlocksMerge) {
  Results r = Read("HEAP");
  // A hook answering 1 makes GetMem return null; one that frees the reserve and answers 2 gets the
  // request tried again. "merged" needs one block of count * 1000 - 8 bytes, which fits only if
  // the freed neighbours were joined.
  ExpectValues(r, {{"huge-null", "1"},
                   {"hook-calls", "1"},
                   {"blocks-before-null", "1"},
                   {"merged", "1"},
                   {"apart", "1"},
                   {"retried", "1"},
                   {"retry-hook-calls", "1"}});
  // With no hook set, the failed request ends the program before this line is written.
  EXPECT_EQ(r.count("after-203"), 0u);
  EXPECT_EQ(session->ExitCode("HEAP"), 203);
  EXPECT_NE(ScreenText("HEAP").find("Runtime error 203 at "), std::string::npos);
}

TEST_F(DosPlatform, FileServicesGiveDosErrorNumbers) {
  Results r = Read("FILES");
  // After 8 bytes are written and a seek to 2, a read of 8 gives the 6 that are left. Record 3 of
  // 4-byte records starts at byte 12, hence "4444"; the next read is past the end.
  const Expected expected = {
      {"create", "0"},
      {"write", "0"},
      {"written", "8"},
      {"seek", "0"},
      {"read", "0"},
      {"read-count", "6"},
      {"read-text", "CDEFGH"},
      {"close", "0"},
      {"close-again", "6"},  // invalid handle
      {"open-missing", "2"},
      {"open-no-path", "3"},
      {"open-read", "0"},  // not found, no path
      {"open-nul-inside", "3"},
      {"open-too-long", "3"},
      {"write-read-only-handle", "5"},  // access denied
      {"attributes", "0"},
      {"directory-attr", "16"},
      {"erase", "0"},
      {"erase-again", "2"},
      {"rewrite", "0"},
      {"blockwrite", "0"},
      {"record", "4444"},
      {"past-end", "100"},
      {"not-open", "103"},
  };
  ExpectValues(r, expected);
  EXPECT_FALSE(drive->Exists("FILES/DATA.BIN"));
  EXPECT_EQ(
      drive->ReadFile("FILES/RECORDS.BIN"),
      (std::vector<uint8_t>{'1', '1', '1', '1', '2', '2', '2', '2', '3', '3', '3', '3', '4', '4', '4', '4'}));
}

TEST_F(DosPlatform, TickMovesAndNeverGoesBackEvenAtMidnight) {
  Results r = Read("TICK");
  // The probe sets the BIOS count with interrupts off, so no timer tick can slip in and change the
  // step.
  ExpectValues(r, {{"monotonic", "1"},
                   {"moved", "1"},
                   {"over-midnight", "1"},
                   // 1800AEh to 1 across midnight: 3 ticks of a day of 1800B0h.
                   {"over-midnight-step", "3"}});
}

TEST_F(DosPlatform, IrqStubsCallTheHandlerWithTheProgramsDataSegment) {
  Results r = Read("IRQ");
  // The handlers are reached by software interrupts, once for IRQ 3 and twice for IRQ 10. The 8
  // are these two hooks and six more on IRQ 5 before the stubs run out.
  ExpectValues(r, {{"hook-master", "1"},
                   {"hook-slave", "1"},
                   {"vector-is-stub", "1"},
                   {"previous-kept", "1"},
                   {"master-calls", "1"},
                   {"slave-calls", "2"},
                   {"handler-ds", "1"},
                   {"ds-after", "64"},  // the caller's DS (0040h) comes back
                   {"hooked-at-most", "8"},
                   {"vector-restored", "1"}});
}

TEST_F(DosPlatform, FarMemoryAndInterruptRegisters) {
  Results r = Read("FAR");
  // The bytes CD 20 read as a little-endian word give 20CDh. The probe prints decimal, hence
  // to_string.
  ExpectValues(r, {{"psp-int20", std::to_string(0x20CD)},  // the PSP starts with INT 20h
                   {"psp-int20-low", std::to_string(0xCD)},
                   {"far-byte", std::to_string(0xA5)},
                   {"far-word", std::to_string(0x1234)},
                   {"carry", "1"},
                   {"error", "6"}});  // invalid handle
}

TEST_F(DosPlatform, KeyboardGivesExtendedKeysAsZeroThenTheScanCode) {
  Results r = Read("KEYS");
  ExpectValues(r, {{"none-waiting", "1"},
                   {"stored", "1"},
                   {"waiting", "1"},
                   {"extended-waiting", "1"},
                   {"none-left", "1"}});
  // Two stored keys take three reads: 'A' is 65, and the up arrow gives 0, then its scan code 48h,
  // which is 72.
  EXPECT_EQ(r["key"], (std::vector<std::string>{"65", "0", "72"}));
}

// The weekday of a Gregorian date, 0 Sunday (Sakamoto's method).
int Weekday(int year, int month, int day) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so a leap day takes effect from March on.
  if (month < 3) year -= 1;
  // For 1 January 2000 the year becomes 1999: 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 is
  // 6, a Saturday.
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

TEST_F(DosPlatform, DateWithItsWeekdayAndTimeOfDay) {
  Results r = Read("CLOCK");
  int year = std::stoi(One(r, "year")), month = std::stoi(One(r, "month")), day = std::stoi(One(r, "day"));
  EXPECT_GE(year, 1980);
  EXPECT_LE(year, 2099);
  // The month indexes the table in Weekday, so a wrong one must stop the test here.
  ASSERT_GE(month, 1);
  ASSERT_LE(month, 12);
  EXPECT_GE(day, 1);
  EXPECT_LE(day, 31);
  EXPECT_EQ(std::stoi(One(r, "weekday")), Weekday(year, month, day));
  // The probe prints unsigned numbers, so the time fields need only an upper limit.
  EXPECT_LE(std::stoi(One(r, "hour")), 23);
  EXPECT_LE(std::stoi(One(r, "minute")), 59);
  EXPECT_LE(std::stoi(One(r, "second")), 59);
  EXPECT_LE(std::stoi(One(r, "hundredths")), 99);
}

TEST_F(DosPlatform, DelayReturnsWithInterruptsOff) {
  Results r = Read("DELAY");
  // A delay that waited for the tick alone would hang with interrupts off; that both lines were
  // written is the proof.
  ExpectValues(r, {{"returned-interrupts-off", "1"}, {"returned-calibrated", "1"}});
  EXPECT_EQ(session->ExitCode("DELAY"), 3);
}

TEST_F(DosPlatform, BiosBufferAtEsDiConfigurationTableAndSpeakerGates) {
  Results r = Read("BIOS");
  ExpectValues(r, {{"state-al", std::to_string(0x1B)},  // the service is there
                   {"state-mode", "3"},                 // 80x25 colour text
                   {"config-carry", "0"},
                   {"config-length-ok", "1"},
                   {"config-model-as-f000", "1"},
                   {"gates-on", "3"},
                   {"gates-off", "0"},
                   {"gates-after-0-hz", "0"}});
  // Code 3 also shows that Sound(0) did not end the program with run-time error 200.
  EXPECT_EQ(session->ExitCode("BIOS"), 3);
}

}  // namespace
