// DROPSHIM and DROPINFO end to end: the built programs run as a BBS runs
// them, on node files built for each case, and the dropfiles, the node files
// after the write-back, the screen and the exit code are checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kit/base/node_images.h"
#include "kit/session/door_sys_lines.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/program_run.h"
#include "support/screen_dump.h"

namespace {

using records::kNodeConfigFields;
using records::kNodeRecordFields;
using records::RecordBytes;

void Set(RecordBytes& r, const records::FieldTable& t, const char* name, const std::string& v) {
  fixtures::SetText(r, t, name, v);
}
void Set(RecordBytes& r, const records::FieldTable& t, const char* name, int64_t v) {
  fixtures::SetNumber(r, t, name, v);
}

// The default caller with a value of its own in every field DOOR.SYS
// carries, so each line shows which field it came from.
const std::pair<const char*, const char*> kCallerTexts[] = {
    {"UserName", "Ann Example"},     {"UserLocation", "Springfield, IL"}, {"UserPassword", "SECRET"},
    {"PhoneNumber", "217-555-0142"}, {"LastCallTime", "21:14:05"},        {"LastCallDate", "01/05/97"},
    {"BirthDate", "12/31/96"},       {"ExpirationDate", "06.30.99"},
};
const std::pair<const char*, int64_t> kCallerNumbers[] = {
    {"MessagesPosted", 52},        {"SecurityLevel", 110},   {"TimesCalled", 16},
    {"UploadCount", 28},           {"DownloadCount", 29},    {"ScreenLines", 21},
    {"DailyDownloadLimit", 31000}, {"DownloadedTodayK", 30}, {"UploadKilobytes", 48000},
    {"DownloadKilobytes", 49000},  {"ComPortNumber", 2},     {"BaudRate", 28800},
    {"DteRateTens", 3840},         {"TimeLeft", -5},         {"AnsiEnabled", 1},
    {"UserRecordNumber", 26},
};

RecordBytes Caller(int node, bool local) {
  RecordBytes r = fixtures::DefaultNodeRecord(node);
  for (const auto& [name, text] : kCallerTexts) Set(r, kNodeRecordFields, name, text);
  for (const auto& [name, number] : kCallerNumbers) Set(r, kNodeRecordFields, name, number);
  Set(r, kNodeRecordFields, "LocalSession", local ? 1 : 0);
  // Bytes the kit does not interpret must come back as they were.
  records::SetRaw(r, 0x08B, {0xDE, 0xAD, 0xBE, 0xEF});
  records::SetRaw(r, 0x6A7, {0x55});
  return r;
}

RecordBytes Config() {
  RecordBytes c = records::MakeNodeConfig();
  const records::FieldTable& t = kNodeConfigFields;
  Set(c, t, "PortNumber", 1);
  Set(c, t, "PortSpeed", 288);
  Set(c, t, "BoardName", "Gantry Test Board");
  Set(c, t, "SysopName", "Sam Sysop");
  Set(c, t, "CommDriver", 1);
  records::SetRaw(c, 0x0100, {0x01, 0x02, 0x03});
  return c;
}

const std::vector<std::string> kDoorSysLines = {"COM0:",
                                                "28800",
                                                "8",
                                                "1",
                                                "38400",
                                                "Y",
                                                "N",
                                                "N",
                                                "Y",
                                                "Ann Example",
                                                "Springfield, IL",
                                                "217-555-0142",
                                                "217-555-0142",
                                                "SECRET",
                                                "110",
                                                "16",
                                                "01-05-97",
                                                "-300",
                                                "-5",
                                                "GR",
                                                "21",
                                                "N",
                                                "",
                                                "",
                                                "06-30-99",
                                                "26",
                                                "Z",
                                                "28",
                                                "29",
                                                "30",
                                                "31000",
                                                "12-31-96",
                                                "<home>",
                                                "",
                                                "Sam Sysop",
                                                "Ann Example",
                                                "03:00",
                                                "Y",
                                                "N",
                                                "Y",
                                                "7",
                                                "0",
                                                "01-05-97",
                                                "09:05",
                                                "21:14:05",
                                                "32768",
                                                "30",
                                                "48000",
                                                "49000",
                                                "User",
                                                "0",
                                                "52"};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> Lines(const std::string& text) {
  return fixtures::DropfileLines(std::vector<uint8_t>(text.begin(), text.end()));
}

class ProgramsTest : public ::testing::Test {
 protected:
  fixtures::TempBbs bbs;
  fixtures::TempBbs door;  // the door's directory, where the dropfile goes

  std::vector<std::string> Env(const std::string& ansiDriver = "1") const {
    return {"PCEXPRESS=" + bbs.dir, "GANTRY_CLOCK=2026-12-22 09:05:07", "GANTRY_ANSI_DRIVER=" + ansiDriver,
            "GANTRY_SCREEN_DUMP=" + door.Path("screen.txt")};
  }
  ProgramRun Run(const std::string& program, const std::vector<std::string>& args,
                 const std::string& ansiDriver = "1") const {
    return RunBuiltProgram(program, args, Env(ansiDriver), door.dir);
  }
  ScreenDump Screen() const {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(door.Path("screen.txt"), dump));
    return dump;
  }
  std::string HomeDir() const { return bbs.dir + "\\"; }
};

TEST_F(ProgramsTest, LocalNodeGivesByteExactDoorSysAndWritesBothNodeFilesBack) {
  RecordBytes caller = Caller(1, true);
  RecordBytes config = Config();
  // Longer files than their records: PCEDOOR is cut to its record by the
  // write-back, EXPRESS.CF keeps its tail.
  std::vector<uint8_t> longConfig = config.bytes;
  longConfig.resize(15300, 0x66);
  ASSERT_TRUE(bbs.WriteLongNodeRecord(1, caller));
  ASSERT_TRUE(bbs.WriteFile("EXPRESS.CF1", longConfig));

  ProgramRun run = Run("dropshim", {"-N1"});
  EXPECT_EQ(run.exitCode, 0) << run.output;

  std::vector<std::string> expected = kDoorSysLines;
  expected[32] = HomeDir();
  EXPECT_EQ(AsText(door.ReadFile("DOOR.SYS")), Joined(expected));
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), caller.bytes);
  EXPECT_EQ(bbs.ReadFile("EXPRESS.CF1"), longConfig);
}

// A home directory given the host's way, with its closing "/", is used as
// it stands: the node files are found and line 33 gets no second separator.
TEST_F(ProgramsTest, HomeDirectoryWithAClosingSlashKeepsItsOneSeparator) {
  RecordBytes caller = Caller(1, true);
  ASSERT_TRUE(bbs.WriteLongNodeRecord(1, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  std::vector<std::string> env = Env();
  env[0] = "PCEXPRESS=" + bbs.dir + "/";
  ProgramRun run = RunBuiltProgram("dropshim", {"-N1"}, env, door.dir);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[32], bbs.dir + "/");
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), caller.bytes);
}

TEST_F(ProgramsTest, DoorSysGraphicsLineFollowsTheConsoleAnsiDriver) {
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  ASSERT_EQ(Run("dropshim", {"-N1"}, "0").exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[19], "NG");
}

TEST_F(ProgramsTest, WithoutNodeSwitchNodeZeroIsConvertedAndAnOldDoorSysIsReplaced) {
  ASSERT_TRUE(bbs.WriteNodeRecord(0, Caller(0, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(0, Config()));
  ASSERT_TRUE(door.WriteFile("DOOR.SYS", std::vector<uint8_t>(20000, 'x')));
  ASSERT_EQ(Run("dropshim", {}).exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[3], "0");
}

TEST_F(ProgramsTest, LineBreaksInTextFieldsCannotForgeDropfileLines) {
  RecordBytes caller = Caller(1, true);
  Set(caller, kNodeRecordFields, "UserName", "Eve\r\n999\x1a");
  Set(caller, kNodeRecordFields, "UserLocation", "Here\nThere");
  ASSERT_TRUE(bbs.WriteNodeRecord(1, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));

  ASSERT_EQ(Run("dropshim", {"-N1"}).exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[9], "Eve  999 ");
  EXPECT_EQ(lines[10], "Here There");
  EXPECT_EQ(lines[14], "110");

  ASSERT_EQ(Run("dropinfo", {"-N1"}).exitCode, 0);
  lines = Lines(AsText(door.ReadFile("DORINFO.DEF")));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[6], "Eve  999 ");
  EXPECT_EQ(lines[10], "110");
}

TEST_F(ProgramsTest, OverlongLengthByteIsCutAtTheFieldAndTheImageGoesBackUnchanged) {
  RecordBytes caller = Caller(1, true);
  Set(caller, kNodeRecordFields, "UserName", std::string(30, 'N'));
  records::SetRaw(caller, 0, {200});  // length byte far past the capacity of 30
  ASSERT_TRUE(bbs.WriteLongNodeRecord(1, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  ASSERT_EQ(Run("dropshim", {"-N1"}).exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[9], std::string(30, 'N'));
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), caller.bytes);
}

TEST_F(ProgramsTest, MissingNodeRecordShowsBannerReasonAndUsage) {
  // Shorter than its record, so the write-back shows: the file grows to one
  // whole record, the bytes it had first and zeros after them.
  std::vector<uint8_t> configBefore = Config().bytes;
  configBefore.resize(2000);
  ASSERT_TRUE(bbs.WriteFile("EXPRESS.CF4", configBefore));
  ProgramRun run = Run("dropshim", {"-N4"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(door.Exists("DOOR.SYS"));

  ScreenDump screen = Screen();
  // The banner box on rows 1 to 4, the title left of the V in bright white.
  EXPECT_EQ(RowAsCp437Text(screen, 2).substr(0, 1), "\xDA");
  EXPECT_EQ(RowAsCp437Text(screen, 2).substr(78, 1), "\xBF");
  EXPECT_EQ(RowAsCp437Text(screen, 3).substr(2, 31), "PcEdoor.Da0 to Door.Sys ver 1.0");
  EXPECT_EQ(screen.attrs[2][2], 0x0F);
  EXPECT_EQ(screen.attrs[1][0], 0x08);
  EXPECT_EQ(RowAsCp437Text(screen, 3).substr(45, 31), "Converters by GANTRY developers");
  EXPECT_EQ(RowAsCp437Text(screen, 5).substr(0, 12), "No dropfile.");
  EXPECT_EQ(RowAsCp437Text(screen, 6).substr(0, 31), "Usage: DROPSHIM -N[Node Number]");
  EXPECT_EQ(screen.attrs[5][0], 0x07);  // "|07" took effect: ANSI was switched on
  // The configuration that was read is still written back.
  configBefore.resize(15211, 0);
  EXPECT_EQ(bbs.ReadFile("EXPRESS.CF4"), configBefore);
}

TEST_F(ProgramsTest, MissingNodeConfigShowsItsReasonAndTheNodeRecordIsStillWrittenBack) {
  RecordBytes caller = Caller(3, true);
  ASSERT_TRUE(bbs.WriteLongNodeRecord(3, caller));
  for (const char* program : {"dropshim", "dropinfo"}) {
    ProgramRun run = Run(program, {"-N3"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("No Configfile."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Usage: DROPSHIM -N[Node Number]"), std::string::npos);
    EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA3"), caller.bytes);
  }
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
  EXPECT_FALSE(door.Exists("DORINFO.DEF"));
  // The DORINFO.DEF banner title has 34 characters; the banner shows 33.
  EXPECT_EQ(RowAsCp437Text(Screen(), 3).substr(2, 35), "PcEdoor.Da0 to Dorinfo.def ver 1.  ");
}

TEST_F(ProgramsTest, DoorSysThatCannotBeCreatedEndsInTheErrorReport) {
  ASSERT_TRUE(bbs.WriteLongNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  ASSERT_EQ(mkdir(door.Path("DOOR.SYS").c_str(), 0755), 0);
  ProgramRun run = Run("dropshim", {"-N1"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("  GANTRY has intercepted a run-time error!"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  Fatal error no. 5: Syntax error"), std::string::npos) << run.output;
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), Caller(1, true).bytes);
}

TEST_F(ProgramsTest, FailedWriteLeavesNoPartialDropfile) {
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  for (const char* name : {"DOOR.SYS", "DORINFO.DEF"}) {
    ASSERT_EQ(symlink("/dev/full", door.Path(name).c_str()), 0);
    ProgramRun run = Run(std::string(name) == "DOOR.SYS" ? "dropshim" : "dropinfo", {"-N1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("  Fatal error no. 101: Invalid ordering of fields"), std::string::npos)
        << run.output;
    struct stat st;
    EXPECT_NE(lstat(door.Path(name).c_str(), &st), 0) << name << " was left behind";
  }
}

// A file-size limit that each write in turn runs into: the dropfile, the
// node record's write-back, the configuration's. No write that fails leaves
// a dropfile behind or a node file shorter or other than it was, and a
// failed write-back ends the run with the I/O error's number (101).
TEST_F(ProgramsTest, AFileSizeLimitDuringEachWrite) {
  struct Case {
    const char* what;
    rlim_t limit;  // bytes a file may reach
    bool dropfileWritten;
    bool recordWrittenBack;
  };
  // The dropfiles are well under 1000 bytes, the record 1704, the configuration 15211.
  const std::vector<Case> cases = {
      {"dropfile", 64, false, false},
      {"node record", 1000, true, false},
      {"node configuration", 8000, true, true},
  };
  RecordBytes caller = Caller(1, true);
  std::vector<uint8_t> longRecord = caller.bytes;
  longRecord.resize(1800, 0x77);
  std::vector<uint8_t> longConfig = Config().bytes;
  longConfig.resize(15300, 0x66);
  for (const char* program : {"dropshim", "dropinfo"}) {
    const std::string dropfile = std::string(program) == "dropshim" ? "DOOR.SYS" : "DORINFO.DEF";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ", " + c.what);
      ASSERT_TRUE(bbs.WriteFile("PCEDOOR.DA1", longRecord));
      ASSERT_TRUE(bbs.WriteFile("EXPRESS.CF1", longConfig));
      door.Remove(dropfile);

      ProgramRun run = WithFileSizeLimit(c.limit, [&] { return Run(program, {"-N1"}); });

      EXPECT_EQ(run.exitCode, 101) << run.output;
      if (c.dropfileWritten) {
        EXPECT_EQ(Lines(AsText(door.ReadFile(dropfile))).size(), dropfile == "DOOR.SYS" ? 52u : 12u);
      } else {
        EXPECT_NE(run.output.find("  Fatal error no. 101: Invalid ordering of fields"), std::string::npos)
            << run.output;
        EXPECT_FALSE(door.Exists(dropfile));
      }
      EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), c.recordWrittenBack ? caller.bytes : longRecord);
      EXPECT_EQ(bbs.ReadFile("EXPRESS.CF1"), longConfig);
    }
  }
}

TEST_F(ProgramsTest, RemoteNodeWithoutSerialHardwareFailsToOpenThePort) {
  RecordBytes caller = Caller(2, false);
  ASSERT_TRUE(bbs.WriteLongNodeRecord(2, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(2, Config()));
  ProgramRun run = Run("dropshim", {"-N2"});
  EXPECT_EQ(run.exitCode, 0);
  // No COM1 is bound on this machine: the UART driver finds no UART there.
  EXPECT_NE(run.output.find("Failed to open port: 8906"), std::string::npos) << run.output;
  EXPECT_FALSE(door.Exists("DOOR.SYS"));
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA2"), caller.bytes);

  // -L makes the session local: no port, COM0 on the port lines.
  ASSERT_EQ(Run("dropshim", {"-N2", "-L"}).exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM0:");
  EXPECT_EQ(lines[1], "28800");
}

TEST_F(ProgramsTest, DorinfoDefForALocalNode) {
  RecordBytes caller = Caller(1, true);
  Set(caller, kNodeRecordFields, "AltGraphics", 1);
  ASSERT_TRUE(bbs.WriteLongNodeRecord(1, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  ASSERT_EQ(Run("dropinfo", {"-N1"}).exitCode, 0);
  EXPECT_EQ(AsText(door.ReadFile("DORINFO.DEF")),
            Joined({"Gantry Test Board", "Sam Sysop", "Sysop", "COM0", "0 BAUD-R,N,8,1", "0", "Ann Example",
                    "User", "Springfield, IL", "1", "110", "-5"}));
  EXPECT_EQ(bbs.ReadFile("PCEDOOR.DA1"), caller.bytes);

  // -A clears AnsiOn: the graphics line falls back to AltGraphics.
  ASSERT_EQ(Run("dropinfo", {"-N1", "-A"}).exitCode, 0);
  EXPECT_EQ(Lines(AsText(door.ReadFile("DORINFO.DEF")))[9], "2");
  Set(caller, kNodeRecordFields, "AltGraphics", 0);
  ASSERT_TRUE(bbs.WriteNodeRecord(1, caller));
  ASSERT_EQ(Run("dropinfo", {"/n1", "/a"}).exitCode, 0);
  EXPECT_EQ(Lines(AsText(door.ReadFile("DORINFO.DEF")))[9], "0");
}

TEST_F(ProgramsTest, EmptySysopNameStillGivesSysopOnLineThree) {
  RecordBytes config = Config();
  Set(config, kNodeConfigFields, "SysopName", "");
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, config));
  ASSERT_EQ(Run("dropinfo", {"-N1"}).exitCode, 0);
  std::vector<std::string> lines = Lines(AsText(door.ReadFile("DORINFO.DEF")));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Sysop");
}

TEST_F(ProgramsTest, HelpScreenAndCommandLineErrors) {
  ProgramRun help = Run("dropshim", {"-?"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("\n Valid command line switches for all doors written with GANTRY V2.62\n"),
            std::string::npos)
      << help.output;
  EXPECT_NE(help.output.find("\n -?  This help screen switch\n"), std::string::npos);
  EXPECT_NE(help.output.find(" \u2500\u2500\u2500"), std::string::npos) << "the credits rule as box lines";

  for (const char* bad : {"X", "-N12", "-"}) {
    for (const char* program : {"dropshim", "dropinfo"}) {
      ProgramRun run = Run(program, {bad});
      EXPECT_EQ(run.exitCode, 2) << program << " " << bad;
      EXPECT_NE(run.output.find("GANTRY 2.62: Abnormal termination.\nERROR #2, Invalid or missing value in "
                                "-N:x. \"x\" should be 0..9\n\nUse /? or -? for help with command line "
                                "switches..."),
                std::string::npos)
          << run.output;
    }
  }
}

// DOOR.SYS line 44 is the time of this call with two-digit hour and minute:
// readers take the line by fixed columns.
TEST_F(ProgramsTest, DoorSysTimeOfCallHasTwoDigitHourAndMinute) {
  struct Case {
    const char* clock;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"2026-12-22 09:05:07", "09:05"},
      {"2026-12-22 00:00:00", "00:00"},
      {"2026-12-22 23:59:59", "23:59"},
      {"2026-12-22 12:30:00", "12:30"},
  };
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  for (const Case& c : cases) {
    std::vector<std::string> env = Env();
    env[1] = std::string("GANTRY_CLOCK=") + c.clock;
    ASSERT_EQ(RunBuiltProgram("dropshim", {"-N1"}, env, door.dir).exitCode, 0) << c.clock;
    std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[43], c.line) << c.clock;
  }
}

// Lines 48 and 49 carry the kilobyte totals, lines 28 and 29 the file counts.
TEST_F(ProgramsTest, DoorSysKilobyteLinesComeFromTheKilobyteTotals) {
  struct Case {
    int64_t uploadKilobytes, downloadKilobytes;
    const char* line48;
    const char* line49;
  };
  const std::vector<Case> cases = {
      {0, 0, "0", "0"},
      {123456, 7, "123456", "7"},
      {-1, 2147483647, "-1", "2147483647"},
  };
  for (const Case& c : cases) {
    RecordBytes caller = Caller(1, true);
    Set(caller, kNodeRecordFields, "UploadKilobytes", c.uploadKilobytes);
    Set(caller, kNodeRecordFields, "DownloadKilobytes", c.downloadKilobytes);
    ASSERT_TRUE(bbs.WriteNodeRecord(1, caller));
    ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
    ASSERT_EQ(Run("dropshim", {"-N1"}).exitCode, 0);
    std::vector<std::string> lines = Lines(AsText(door.ReadFile("DOOR.SYS")));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[27], "28");  // UploadCount
    EXPECT_EQ(lines[28], "29");  // DownloadCount
    EXPECT_EQ(lines[47], c.line48);
    EXPECT_EQ(lines[48], c.line49);
  }
}

// A door the BBS starts after the converter must never run on the previous
// caller's dropfile: every end without a freshly written one erases the file
// of that name, with the exit code the end has anyway.
TEST_F(ProgramsTest, EveryEndWithoutAFreshDropfileErasesTheOldOne) {
  struct Case {
    const char* what;
    int node;  // node files written for this node (-1: none)
    bool withConfig;
    bool local;
    std::vector<std::string> args;
    int exitCode;
    const char* shown;  // a text the screen shows
  };
  const std::vector<Case> cases = {
      {"node record missing", -1, false, true, {"-N1"}, 0, "No dropfile."},
      {"node config missing", 1, false, true, {"-N1"}, 0, "No Configfile."},
      {"port fails to open", 2, true, false, {"-N2"}, 0, "Failed to open port: "},
      {"help screen", 1, true, true, {"-?"}, 0, "This help screen switch"},
      {"malformed argument", 1, true, true, {"X"}, 2, "Abnormal termination."},
  };
  for (const char* name : {"DOOR.SYS", "DORINFO.DEF"}) {
    const char* program = std::string(name) == "DOOR.SYS" ? "dropshim" : "dropinfo";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(program) + ": " + c.what);
      fixtures::TempBbs home;
      if (c.node >= 0) {
        ASSERT_TRUE(home.WriteNodeRecord(c.node, Caller(c.node, c.local)));
        if (c.withConfig) ASSERT_TRUE(home.WriteNodeConfig(c.node, Config()));
      }
      ASSERT_TRUE(door.WriteFile(name, {'O', 'l', 'd', '\r', '\n'}));
      std::vector<std::string> env = Env();
      env[0] = "PCEXPRESS=" + home.dir;
      ProgramRun run = RunBuiltProgram(program, c.args, env, door.dir);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
      EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
      EXPECT_FALSE(door.Exists(name));
    }
  }
}

// A dropfile that cannot be erased is named on the screen, so the sysop
// knows the next door may find it.
TEST_F(ProgramsTest, ADropfileThatCannotBeErasedIsReported) {
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  for (const char* name : {"DOOR.SYS", "DORINFO.DEF"}) {
    // DOS erases no read-only file, and the converter cannot replace it
    // either: the create fails (run-time error 5), then the erase.
    ASSERT_TRUE(door.WriteFile(name, {'O', 'l', 'd'}));
    ASSERT_EQ(chmod(door.Path(name).c_str(), 0444), 0);
    ProgramRun run = Run(std::string(name) == "DOOR.SYS" ? "dropshim" : "dropinfo", {"-N1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("  GANTRY has intercepted a run-time error!"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(std::string("Could not erase ") + name + " (DOS error 5)"), std::string::npos)
        << run.output;
    EXPECT_EQ(AsText(door.ReadFile(name)), "Old");
  }
}

// A PCEXPRESS whose node-file names pass DOS's 79 characters is reported as
// too long; the cut names (here PCEDOOR.DA and EXPRESS.CF, another node's
// files once the digit is gone) are never opened.
TEST_F(ProgramsTest, HomeDirectoryTooLongIsReportedAndNoCutNameIsOpened) {
  // The home directory with its closing backslash takes 69 characters, so
  // "PCEDOOR.DA1" would be cut to "PCEDOOR.DA".
  std::string home = bbs.dir + "/";
  home += std::string(68 - home.size(), 'H');
  ASSERT_EQ(home.size(), 68u);
  ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
  std::string relative = home.substr(bbs.dir.size() + 1);
  RecordBytes other = Caller(7, true);
  ASSERT_TRUE(bbs.WriteFile(relative + "/PCEDOOR.DA", other.bytes));
  ASSERT_TRUE(bbs.WriteFile(relative + "/EXPRESS.CF", Config().bytes));
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  for (const char* program : {"dropshim", "dropinfo"}) {
    std::vector<std::string> env = Env();
    env[0] = "PCEXPRESS=" + home;
    ProgramRun run = RunBuiltProgram(program, {"-N1"}, env, door.dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find("home directory too long"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("79 characters"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No dropfile."), std::string::npos) << run.output;
    EXPECT_FALSE(door.Exists("DOOR.SYS"));
    EXPECT_FALSE(door.Exists("DORINFO.DEF"));
    // Not read, so not written back: byte for byte what it was.
    EXPECT_EQ(bbs.ReadFile(relative + "/PCEDOOR.DA"), other.bytes);
  }
}

// A node file that is no regular file (a FIFO, a socket, a device) counts as missing:
// the programs neither wait on it nor read it.
TEST_F(ProgramsTest, NodeFileThatIsNoRegularFileCountsAsMissing) {
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  ASSERT_EQ(mkfifo(bbs.Path("PCEDOOR.DA1").c_str(), 0644), 0);
  ASSERT_TRUE(bbs.WriteNodeRecord(2, Caller(2, true)));
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = bbs.Path("EXPRESS.CF2");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A device: reading /dev/zero would give a record of zeros.
  ASSERT_TRUE(bbs.WriteNodeConfig(3, Config()));
  ASSERT_EQ(symlink("/dev/zero", bbs.Path("PCEDOOR.DA3").c_str()), 0);
  struct Case {
    const char* node;
    const char* reason;
  };
  for (const Case& c :
       {Case{"-N1", "No dropfile."}, Case{"-N2", "No Configfile."}, Case{"-N3", "No dropfile."}}) {
    for (const char* program : {"dropshim", "dropinfo"}) {
      ProgramRun run = Run(program, {c.node});
      EXPECT_EQ(run.exitCode, 0) << program << " " << c.node;
      EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    }
  }
  close(sock);
}

// A reader of the output that has gone away does not change the exit code.
TEST_F(ProgramsTest, ClosedOutputPipeLeavesTheExitCode) {
  ASSERT_TRUE(bbs.WriteNodeRecord(1, Caller(1, true)));
  ASSERT_TRUE(bbs.WriteNodeConfig(1, Config()));
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    const char* dropfile;  // written in spite of the lost output, or null
    size_t lines;
  };
  const std::vector<Case> cases = {
      {"dropshim", {"-N1"}, 0, "DOOR.SYS", 52}, {"dropinfo", {"-N1"}, 0, "DORINFO.DEF", 12},
      {"dropshim", {"-?"}, 0, nullptr, 0},      {"dropshim", {"-N5"}, 0, nullptr, 0},
      {"dropinfo", {"Z"}, 2, nullptr, 0},
  };
  for (const Case& c : cases) {
    ProgramRun run = RunBuiltProgramWithOutputClosed(c.program, c.args, Env(), door.dir);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.program << " " << c.args[0];
    if (c.dropfile != nullptr) EXPECT_EQ(Lines(AsText(door.ReadFile(c.dropfile))).size(), c.lines);
  }
}

// ---- The table of DOOR.SYS's lines and the README's ------------------------

// A field's name by where it lies, from the layout's own table.
template <size_t N>
std::string FieldNameAt(const ImageField (&fields)[N], const FieldPlace& place) {
  for (const ImageField& field : fields)
    if (field.Offset == place.Offset && field.Type == place.Type) return field.Name;
  return "?";
}

// What the README's cell must say of a line holding `line`.
std::string ReadmeWordsFor(const DoorSysLine& line) {
  switch (line.value) {
    case DoorSysValue::Fixed:
      return *line.text == 0 ? "empty" : "`" + std::string(line.text) + "`";
    case DoorSysValue::Record:
      return "`" + FieldNameAt(NodeRecordLayout::kFields, line.field) + "`";
    case DoorSysValue::RecordDate:
      return "`" + FieldNameAt(NodeRecordLayout::kFields, line.field) + "` as MM-DD-YY";
    case DoorSysValue::Config:
      return "`" + FieldNameAt(NodeConfigLayout::kFields, line.field) + "`";
    case DoorSysValue::ComPort:
      return "`ComPortNumber`";
    case DoorSysValue::BitRate:
      return "`PortSpeed`";
    case DoorSysValue::Node:
      return "`NodeNumber`";
    case DoorSysValue::DteRate:
      return "`DteRateTens` times 10";
    case DoorSysValue::SecondsLeft:
      return "minutes left times 60";
    case DoorSysValue::MinutesLeft:
      return "minutes left";
    case DoorSysValue::Graphics:
      return "`GR`";
    case DoorSysValue::HomeDirectory:
      return "the home directory";
    case DoorSysValue::MessageBase:
      return "the message-base path";
    case DoorSysValue::TimeOfCall:
      return "the time of this call";
  }
  return "?";
}

// "5", "10, 11" or "6 to 9": the lines a README row speaks of.
std::vector<int> ReadmeLineNumbers(const std::string& cell) {
  int first = 0, last = 0;
  char word[4] = {};
  if (std::sscanf(cell.c_str(), "%d to %d", &first, &last) == 2) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) numbers.push_back(n);
    return numbers;
  }
  if (std::sscanf(cell.c_str(), "%d, %d%3s", &first, &last, word) == 2) return {first, last};
  return {std::atoi(cell.c_str())};
}

// The README tells, line by line, what the table the converter writes from
// and doors read from holds: every line once, in order, each row's words in
// its cell in the order of its lines.
TEST(DoorSysLines, TheReadmeTableSaysWhatEachLineHolds) {
  std::ifstream readme(std::string(GANTRY_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme) << "README.md";
  std::string text;
  while (std::getline(readme, text) && text.rfind("`DOOR.SYS`, 52 lines", 0) != 0) {
  }
  ASSERT_FALSE(readme.eof()) << "the README has no table of DOOR.SYS's lines";
  std::vector<int> covered;
  while (std::getline(readme, text) && (text.empty() || text[0] == '|' || covered.empty())) {
    if (text.rfind("| ", 0) != 0 || text.rfind("| line", 0) == 0 || text.rfind("|---", 0) == 0) {
      if (!covered.empty() && text.empty()) break;
      continue;
    }
    size_t middle = text.find(" | ");
    ASSERT_NE(middle, std::string::npos) << text;
    std::string holds = text.substr(middle + 3);
    size_t at = 0;
    for (int number : ReadmeLineNumbers(text.substr(2, middle - 2))) {
      SCOPED_TRACE(text);
      ASSERT_GE(number, 1);
      ASSERT_LE(number, kDoorSysLineCount);
      const DoorSysLine& line = ::kDoorSysLines[number - 1];
      EXPECT_EQ(line.number, number);
      std::string words = ReadmeWordsFor(line);
      size_t found = holds.find(words, at);
      EXPECT_NE(found, std::string::npos) << "line " << number << " holds " << words;
      if (found != std::string::npos) at = found;
      covered.push_back(number);
    }
  }
  std::vector<int> every;
  for (int n = 1; n <= kDoorSysLineCount; ++n) every.push_back(n);
  EXPECT_EQ(covered, every);
}

}  // namespace
