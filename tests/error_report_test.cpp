// The framed run-time error report: when it appears, what reaches the caller
// and the local screen, the message table and its routes, and the exit code.
#include "kit/output/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/console/local_console.h"
#include "kit/output/output_path.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "support/fake_port.h"

namespace {

using platform::host::ScreenRowText;

const char kProgram[] = "C:\\DOORS\\DOOR.EXE";
const std::string E = "\x1b[";
const std::string kLine = "\xC4";         // the horizontal line of code page 437
const std::string kLineGlyph = "\u2500";  // and as the screen shows it

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The report's lines up to the number line, as they are sent.
std::vector<std::string> HeadLines(const std::string& line) {
  return {
      "",
      "  GANTRY has intercepted a run-time error!",
      "",
      "  Exception: Your computer has attempted to execute an invalid",
      "  instruction due to an error in one of your programs,",
      std::string("  namely: ") + kProgram,
      "",
      "  This is NOT a GANTRY error, but GANTRY is reporting the error so",
      "  you will know what program caused the error and so you can tpke",
      "  appropriate steps to prevent this same error from occuring again.",
      "",
      "  Please write down the information below and contact the publisher",
      std::string("  of ") + kProgram + " so they may correct the problem. ",
      "  It might also be a good idea to write down WHEN this error occures,",
      "  it may be valuable information for the programmer.",
      "",
      "  " + Repeat(line, 7) + "[ ERROR INFORMATION ]" + Repeat(line, 37),
  };
}

// How the program under test ends; the report runs as an exit step, as the
// kit's exit procedure runs it first.
void (*programEnd)() = nullptr;
void ReportStep() { RunTimeErrorReport(); }
void Program() {
  platform::SetExitStep(ReportStep);
  programEnd();
}

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override { line = &fake_port::BeginRemoteOutput(); }
  void TearDown() override { fake_port::Remove(); }

  int Run(void (*end)()) {
    programEnd = end;
    const char* argv[] = {kProgram, "-N3"};
    return platform::host::RunProgram(Program, 2, argv);
  }
  // The local screen from the first row down, each row as shown.
  std::vector<std::string> ScreenRows(int count) {
    std::vector<std::string> rows;
    for (int row = 1; row <= count; ++row) rows.push_back(ScreenRowText(row));
    return rows;
  }

  fake_port::Line* line = nullptr;
};

// Divides by zero on purpose, so the processor's fault becomes run-time
// error 200; the undefined-behaviour checker is kept out of this one function.
__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int zero = 0;
  volatile int dividend = 1000;
  volatile int result = dividend / zero;
  (void)result;
}

TEST_F(ErrorReportTest, DivisionByZeroIsReportedOnBothScreensAndEndsWithCodeZero) {
  int code = Run(DivideByZero);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(platform::GetErrorAddress(), 0u);

  std::string expected = E + "0;37;40m" + E + "2J" + E + "H";
  for (const std::string& text : HeadLines(kLine)) expected += text + "\r\n";
  expected += "  Fatal error no. 200: Division by zero\r\n";
  expected += "  " + Repeat(kLine, 65) + "\r\n\r\n";
  EXPECT_EQ(line->sent, expected);

  std::vector<std::string> rows = HeadLines(kLineGlyph);
  rows[12].pop_back();  // the screen shows no trailing blank
  rows.push_back("  Fatal error no. 200: Division by zero");
  rows.push_back("  " + Repeat(kLineGlyph, 65));
  rows.push_back("");
  rows.push_back("");  // nothing else follows: the run time adds no message
  EXPECT_EQ(ScreenRows(static_cast<int>(rows.size())), rows);
}

// "@" and "|" are legal in DOS names: the program path goes out as it
// stands, with no macro, pipe or @X code expanded, on both screens.
TEST_F(ErrorReportTest, ProgramPathIsShownAsItStands) {
  const char* paths[] = {
      "C:\\X@PHONENR@Y\\DOOR.EXE",
      "C:\\@CLS@\\DOOR.EXE",
      "C:\\A|04B\\@X1FDOOR.EXE",
      "C:\\@USERNAME@|12@X0F\\D.EXE",
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    line = &fake_port::BeginRemoteOutput();
    programEnd = [] { platform::RunError(2); };
    const char* argv[] = {path};
    EXPECT_EQ(platform::host::RunProgram(Program, 1, argv), 0);
    EXPECT_NE(line->sent.find(std::string("  namely: ") + path + "\r\n"), std::string::npos) << line->sent;
    EXPECT_NE(line->sent.find(std::string("  of ") + path + " so they may correct the problem. \r\n"),
              std::string::npos);
    // The report starts with its one clear-screen sequence; the path adds none.
    EXPECT_EQ(line->sent.find(E + "2J"), line->sent.rfind(E + "2J"));
    EXPECT_EQ(ScreenRowText(6), std::string("  namely: ") + path);
  }
}

TEST_F(ErrorReportTest, NoReportWithoutARunTimeError) {
  EXPECT_EQ(Run([] {}), 0);
  EXPECT_EQ(Run([] { platform::Halt(5); }), 5);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(ScreenRowText(2), "");
}

TEST_F(ErrorReportTest, MessagesComeFromTheTableByTheNumberAlone) {
  struct Case {
    void (*end)();
    std::string local;
    std::string remoteEnd;  // what the caller receives after "  Fatal error no. "
  } cases[] = {
      {[] { platform::RunError(2); }, "2: Identifier expected", "2: Identifier expected\r\n"},
      {[] { platform::RunError(103); }, "103: Integer or real variable expected",
       "103: Integer or real variable expected\r\n"},
      {[] { platform::RunError(92); }, "92: \"[\" or \"(.\" expected", "92: \"[\" or \"(.\" expected\r\n"},
      // Local screen only: the caller's number line gets no line end.
      {[] { platform::RunError(207); }, "207: Invalid floating point  operation", "207: "},
      {[] { platform::RunError(201); }, "201: Not documentated.", "201: "},
      {[] { platform::RunError(204); }, "204: Not documentated.", "204: "},
      {[] { platform::RunError(215); }, "215: Not documentated.", "215: "},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    line->sent.clear();
    EXPECT_EQ(Run(c.end), 0) << c.local;
    EXPECT_EQ(ScreenRowText(18), "  Fatal error no. " + c.local);
    EXPECT_EQ(ScreenRowText(19), "  " + Repeat(kLineGlyph, 65));
    std::string tail = "  Fatal error no. " + c.remoteEnd + "  " + Repeat(kLine, 65) + "\r\n\r\n";
    ASSERT_GE(line->sent.size(), tail.size());
    EXPECT_EQ(line->sent.substr(line->sent.size() - tail.size()), tail) << c.local;
  }
}

TEST_F(ErrorReportTest, WriteErrorMessageRoutes) {
  struct Case {
    uint8_t number;
    std::string text;
    bool bothScreens;
  } cases[] = {
      {1, "Out of memory", true},
      {8, "String constant exceeds line", true},
      {9, "Not documentated.", false},
      {28, "Lower bound > than upper bound", true},
      {60, "Not documentated.", false},
      {62, "Division by zero", true},
      {85, "\";\" expected", true},
      {94, "Not documentated.", false},
      {95, "\"..\" expected", true},
      {110, "Not documentated.", false},
      {159, "286/287 instructions are not enabled", true},
      {169, "Executable file header too large", true},
      {170, "Not documentated.", false},
      {199, "Not documentated.", false},
      {200, "Division by zero", true},
      {205, "Floating point overflow", false},
      {206, "Floating point underflow", false},
      {208, "Not documentated.", false},
      {255, "Not documentated.", false},
      {0, "Not documentated.", false},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    line->sent.clear();
    WriteErrorMessage(c.number);
    EXPECT_EQ(ScreenRowText(1), c.text) << int(c.number);
    EXPECT_EQ(platform::WhereY(), 2) << int(c.number);
    EXPECT_EQ(line->sent, c.bothScreens ? c.text + "\r\n" : "") << int(c.number);
  }
}

// An error pending with an exit code that no run-time error number can
// have; the report runs inside the program, so its state is observed there.
int16_t pendingExitCode = 0;
int16_t exitCodeAfterReport = -2;
uint32_t errorAddressAfterReport = 1;
void ReportPendingExitCode() {
  platform::SetExitCode(pendingExitCode);
  platform::SetErrorAddress(0x1234ABCD);
  RunTimeErrorReport();
  exitCodeAfterReport = platform::GetExitCode();
  errorAddressAfterReport = platform::GetErrorAddress();
}

TEST_F(ErrorReportTest, ExitCodesBeyondEightBitsArePrintedInFull) {
  struct Case {
    int16_t exitCode;
    std::string numberLine;
  } cases[] = {
      {300, "  Fatal error no. 300: Field identifier expected"},  // 300 & 255 = 44
      {-1, "  Fatal error no. -1: Not documentated."},
  };
  for (const Case& c : cases) {
    platform::host::ScreenReset();
    pendingExitCode = c.exitCode;
    EXPECT_EQ(Run(ReportPendingExitCode), 0);
    EXPECT_EQ(ScreenRowText(18), c.numberLine);
    EXPECT_EQ(exitCodeAfterReport, 0);
    EXPECT_EQ(errorAddressAfterReport, 0u);
  }
}

TEST_F(ErrorReportTest, LocalSessionShowsTheReportOnTheLocalScreenOnly) {
  LocalMode = true;
  CarrierCheck = false;
  // The fake driver stays in the table, so any byte that reached it would show.
  KitPort = nullptr;
  EXPECT_EQ(Run([] { platform::RunError(200); }), 0);
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(line->transmitPolls, 0);
  EXPECT_EQ(ScreenRowText(2), "  GANTRY has intercepted a run-time error!");
  EXPECT_EQ(ScreenRowText(18), "  Fatal error no. 200: Division by zero");
}

TEST_F(ErrorReportTest, WithAnsiOffTheCallerGetsAFormFeedForTheClearScreen) {
  AnsiOn = false;
  EXPECT_EQ(Run([] { platform::RunError(200); }), 0);
  EXPECT_EQ(line->sent.substr(0, 5), "\x0c\r\n  ");
}

TEST_F(ErrorReportTest, LostCarrierEndsTheReportWithItsOwnExitCode) {
  line->carrier = false;
  EXPECT_EQ(Run([] { platform::RunError(200); }), 99);
  // The colour is the first text of the report and already finds no carrier.
  EXPECT_EQ(line->sent, "");
  EXPECT_EQ(ScreenRowText(1), "No carrier...");
  EXPECT_EQ(ScreenRowText(2), "");

  // With ANSI off the colour sends nothing, and the clear screen (a form
  // feed) goes out without a carrier check; the first blank line then ends it.
  AnsiOn = false;
  line = &fake_port::Install();
  line->carrier = false;
  platform::host::ScreenReset();
  EXPECT_EQ(Run([] { platform::RunError(200); }), 99);
  EXPECT_EQ(line->sent, "\x0c");
  EXPECT_EQ(ScreenRowText(1), "No carrier...");
  EXPECT_EQ(ScreenRowText(2), "");
}

}  // namespace
