// A door's session from DOOR32.SYS or DOOR.SYS: the fields each format
// carries land where the kit's macros, time limit and port start-up read
// them, a dropfile that is short, has an overlong line or a number that is
// none changes nothing, and a door started with -F on a missing or damaged
// one shows the banner and the reason and ends with 0, writing nothing.
#include "kit/session/dropfile_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/base/session_state.h"
#include "kit/output/macros.h"
#include "kit/session/command_line.h"
#include "kit/session/node_files.h"
#include "kit/session/startup.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/program_run.h"
#include "support/session_reset.h"

namespace {

std::string Str(TextView text) { return std::string(text.chars, text.length); }

// The lines joined with CR LF, as a BBS writes them.
std::string Dropfile(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::vector<std::string> Door32(const std::string& commType, const std::string& handle,
                                const std::string& name, const std::string& alias,
                                const std::string& emulation) {
  return {commType, handle, "38400", "Example BBS 1.0", "7", name, alias, "110", "42", emulation, "3"};
}

// `name`: the file's name, which may say DORINFO.DEF.
bool Take(const std::string& text, std::string* reason = nullptr, const std::string& name = "") {
  Text why;
  TextView path{name.data(), static_cast<uint8_t>(name.size())};
  bool taken = TakeDropfile(text.data(), static_cast<uint16_t>(text.size()), why, path);
  if (reason) *reason = Str(why);
  return taken;
}

class DropfileSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { session_reset::ResetSessionState(); }
  void TearDown() override { session_reset::ResetSessionState(); }
};

TEST_F(DropfileSessionTest, Door32SysFillsTheSession) {
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    const char* lineEnd;
    bool ansi;
    bool local;
  };
  const Row rows[] = {
      {"a telnet caller with ANSI", Door32("2", "5", "Ada Lovelace", "Countess", "1"), "\r\n", true, false},
      {"a serial caller, ASCII, LF ends", Door32("1", "0", "Ada Lovelace", "Countess", "0"), "\n", false,
       false},
      {"local, RIP, blanks around", Door32(" 0 ", "0", " Ada Lovelace ", "Countess ", "3"), "\r\n", true,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    session_reset::ResetSessionState();
    ASSERT_TRUE(Take(Dropfile(row.lines, row.lineEnd)));
    EXPECT_EQ(Str(NodeRecord.UserName()), "Ada Lovelace");
    EXPECT_EQ(Str(DropfileAlias), "Countess");
    EXPECT_EQ(NodeRecord.SecurityLevel(), 110);
    EXPECT_EQ(NodeRecord.TimeLeft(), 42);
    EXPECT_EQ(MinutesLeft, 42);
    EXPECT_EQ(Node, 3);
    EXPECT_EQ(NodeRecord.NodeNumber(), 3);
    EXPECT_EQ(NodeRecord.UserRecordNumber(), 7);
    EXPECT_EQ(NodeRecord.BaudRate(), 38400);
    EXPECT_EQ(AnsiOn, row.ansi);
    EXPECT_EQ(LocalMode, row.local);
    EXPECT_TRUE(NodeRecordRead && NodeConfigRead && SessionFromDropfile);
    EXPECT_EQ(Str(NodeRecord.UserLocation()), "");  // DOOR32.SYS has none
    EXPECT_EQ(Str(NodeConfig.BoardName()), "");
  }
}

// DOOR.SYS as DROPSHIM writes it for a caller of the example board's kind:
// the door reads back what the node record held.
TEST_F(DropfileSessionTest, DoorSysFromTheConverterGivesTheCallerBack) {
  fixtures::TempBbs bbs;
  fixtures::TempBbs door;
  // A local session, so DROPSHIM needs no port to write the file.
  records::RecordBytes caller = fixtures::DefaultNodeRecord(2);
  ASSERT_TRUE(records::SetField(caller, records::kNodeRecordFields, "UploadCount", 17));
  ASSERT_TRUE(records::SetField(caller, records::kNodeRecordFields, "MessagesPosted", 301));
  ASSERT_TRUE(bbs.WriteNodeRecord(2, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(2, fixtures::DefaultNodeConfig()));
  ProgramRun run = RunBuiltProgram("dropshim", {"-N2"}, {"PCEXPRESS=" + bbs.dir}, door.dir);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<uint8_t> bytes = door.ReadFile("DOOR.SYS");
  ASSERT_TRUE(Take(std::string(bytes.begin(), bytes.end())));

  auto text = [&](const char* name) { return records::GetText(caller, records::kNodeRecordFields, name); };
  auto number = [&](const char* name) {
    return records::GetNumber(caller, records::kNodeRecordFields, name);
  };
  EXPECT_EQ(Str(NodeRecord.UserName()), text("UserName"));
  EXPECT_EQ(Str(NodeRecord.UserLocation()), text("UserLocation"));
  EXPECT_EQ(Str(NodeRecord.PhoneNumber()), text("PhoneNumber"));
  EXPECT_EQ(NodeRecord.SecurityLevel(), number("SecurityLevel"));
  EXPECT_EQ(NodeRecord.TimesCalled(), number("TimesCalled"));
  EXPECT_EQ(NodeRecord.UploadCount(), 17);
  EXPECT_EQ(NodeRecord.MessagesPosted(), 301);
  EXPECT_EQ(MinutesLeft, number("TimeLeft"));
  EXPECT_EQ(Str(DropfileAlias), text("UserName"));  // DROPSHIM writes the name as the alias
  EXPECT_EQ(Node, 2);
  EXPECT_TRUE(LocalMode);  // COM0:
  EXPECT_TRUE(SessionFromDropfile);
}

// DORINFO<n>.DEF, 12 or 13 lines: as a BBS of today writes it, as the kit's
// own DROPINFO writes it (its fixed "Sysop" and "User" as the last names),
// and under a name that does not tell (the content does). The node comes
// from the name; a file that is no DORINFO by name and content stays
// DOOR32.SYS.
TEST_F(DropfileSessionTest, DorinfoDefFillsTheSession) {
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    const char* name;
    std::string user, sysop, board, location;
    int security, minutes, node;
    long speed;
    bool ansi, local;
  };
  const Row rows[] = {
      {"a BBS of today's, 13 lines",
       {"Example BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Grace", "Hopper", "Arlington, VA",
        "2", "50", "30", "0"},
       "DORINFO1.DEF",
       "Grace Hopper",
       "Sam Sysop",
       "Example BBS",
       "Arlington, VA",
       50,
       30,
       1,
       38400,
       true,
       false},
      {"as DROPINFO writes it",
       {"Gantry Test Board", "Sam Sysop", "Sysop", "COM0", "0 BAUD-R,N,8,1", "0", "Ann Example", "User",
        "Springfield, IL", "0", "110", "-5"},
       "/var/bbs/node4/dorinfo4.def",
       "Ann Example User",
       "Sam Sysop Sysop",
       "Gantry Test Board",
       "Springfield, IL",
       110,
       -5,
       4,
       0,
       false,
       true},
      {"by its content alone, no last name",
       {"Board", "Sam", "", "COM2", "2400 BAUD,N,8,1", "0", "Alan", "", "Wilmslow", "1", "10", "60"},
       "door32.sys",
       "Alan",
       "Sam",
       "Board",
       "Wilmslow",
       10,
       60,
       0,
       2400,
       true,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    session_reset::ResetSessionState();
    std::string why;
    ASSERT_TRUE(Take(Dropfile(row.lines), &why, row.name)) << why;
    EXPECT_EQ(Str(NodeRecord.UserName()), row.user);
    EXPECT_EQ(Str(NodeConfig.SysopName()), row.sysop);
    EXPECT_EQ(Str(NodeConfig.BoardName()), row.board);
    EXPECT_EQ(Str(NodeRecord.UserLocation()), row.location);
    EXPECT_EQ(Str(DropfileAlias), "");  // DORINFO has none: UserAlias gives the name
    EXPECT_EQ(NodeRecord.SecurityLevel(), row.security);
    EXPECT_EQ(MinutesLeft, row.minutes);
    EXPECT_EQ(Node, row.node);
    EXPECT_EQ(NodeRecord.NodeNumber(), row.node);
    EXPECT_EQ(NodeRecord.BaudRate(), row.speed);
    EXPECT_EQ(AnsiOn, row.ansi);
    EXPECT_EQ(LocalMode, row.local);
    EXPECT_TRUE(SessionFromDropfile);
    // The README's macro column for DORINFO.DEF.
    Text macros;
    macros.Assign("@USERNAME@/@SECLEVELS@/@TIMELEFT@/@NODENR@/@BAUD@/@LOCATION@/@SYSOP@/@BOARDNAME@");
    ExpandMacros(macros);
    EXPECT_EQ(Str(macros), row.user + "/" + std::to_string(row.security) + "/" + std::to_string(row.minutes) +
                               "/" + std::to_string(row.node) + "/" +
                               (row.local ? "Local" : std::to_string(row.speed)) + "/" + row.location + "/" +
                               row.sysop + "/" + row.board);
  }
}

// A damaged DORINFO.DEF is reported as one, never as DOOR32.SYS.
TEST_F(DropfileSessionTest, ADamagedDorinfoDefIsReportedAsOne) {
  std::vector<std::string> good = {
      "Board", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "Grace", "Hopper", "Here", "1", "50", "30"};
  auto with = [&](size_t line, const char* text) {
    std::vector<std::string> lines = good;
    lines[line - 1] = text;
    return lines;
  };
  struct Row {
    const char* what;
    std::vector<std::string> lines;
    const char* name;
    const char* reason;
  };
  const Row rows[] = {
      {"eleven lines", std::vector<std::string>(good.begin(), good.begin() + 11), "DORINFO1.DEF",
       "DORINFO.DEF is short: it has 11 of its 12 lines."},
      {"security in words", with(11, "fifty"), "DORINFO1.DEF", "DORINFO.DEF line 11 is not a number."},
      {"minutes in words, by content", with(12, "lots"), "door.def", "DORINFO.DEF line 12 is not a number."},
      {"no rate", with(5, "fast BAUD"), "DORINFO1.DEF", "DORINFO.DEF line 5 is not a number."},
      {"no port", with(4, "LOCAL"), "dorinfo1.def", "DORINFO.DEF line 4 is not a number."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    session_reset::ResetSessionState();
    std::string why;
    EXPECT_FALSE(Take(Dropfile(row.lines), &why, row.name));
    EXPECT_EQ(why, row.reason);
    EXPECT_FALSE(SessionFromDropfile);
  }
}

// Numbers as BBSes write them, kept inside the fields they go to: a sign,
// leading zeros and totals past what 32 bits hold are numbers still.
TEST_F(DropfileSessionTest, NumbersOfAnySizeAreKeptInsideTheirFields) {
  struct Row {
    const char* what;
    const char* security;  // line 8, 16 bits unsigned
    const char* minutes;   // line 9, 16 bits signed
    const char* node;      // line 11, 8 bits
    int securityLevel;
    int minutesLeft;
    int nodeNumber;
  };
  const Row rows[] = {
      {"leading zeros past nine digits", "0000000000110", "00000000042", "0000000003", 110, 42, 3},
      {"huge", "99999999999999999999", "123456789012", "4000000000", 65535, 32767, 255},
      {"negative", "-5", "-99999999999", "-1", 0, -32768, 0},
      {"a plus sign", "+20", "+7", "+2", 20, 7, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    session_reset::ResetSessionState();
    std::vector<std::string> lines = Door32("0", "0", "Ada", "a", "1");
    lines[7] = row.security;
    lines[8] = row.minutes;
    lines[10] = row.node;
    std::string reason;
    ASSERT_TRUE(Take(Dropfile(lines), &reason)) << reason;
    EXPECT_EQ(NodeRecord.SecurityLevel(), row.securityLevel);
    EXPECT_EQ(MinutesLeft, row.minutesLeft);
    EXPECT_EQ(NodeRecord.TimeLeft(), row.minutesLeft);
    EXPECT_EQ(Node, row.nodeNumber);
  }
}

TEST_F(DropfileSessionTest, ADamagedDropfileChangesNothing) {
  std::vector<std::string> longName = Door32("2", "5", std::string(300, 'x'), "a", "1");
  std::vector<std::string> notANumber = Door32("2", "5", "Ada", "a", "1");
  notANumber[8] = "forty";
  std::vector<std::string> doorSys(52, "0");
  doorSys[0] = "COM1:";
  doorSys[14] = "1O0";  // security level with a letter O
  struct Row {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Row rows[] = {
      {"empty", "", "DOOR32.SYS is short: it has 0 of its 11 lines."},
      {"ten lines", Dropfile(std::vector<std::string>(10, "1")),
       "DOOR32.SYS is short: it has 10 of its 11 lines."},
      {"a line over 255 characters", Dropfile(longName), "DOOR32.SYS line 6 is too long."},
      {"minutes left in words", Dropfile(notANumber), "DOOR32.SYS line 9 is not a number."},
      {"a sign alone", Dropfile([] {
         std::vector<std::string> lines = Door32("2", "5", "Ada", "a", "1");
         lines[10] = " - ";
         return lines;
       }()),
       "DOOR32.SYS line 11 is not a number."},
      {"a DOOR.SYS of 31 lines", Dropfile(std::vector<std::string>(doorSys.begin(), doorSys.begin() + 31)),
       "DOOR.SYS is short: it has 31 of its 52 lines."},
      {"a DOOR.SYS security level", Dropfile(doorSys), "DOOR.SYS line 15 is not a number."},
      {"65535 bytes without a line end", std::string(65535, 'x'),
       "DOOR32.SYS is short: it has 1 of its 11 lines."},
      {"ended by Ctrl-Z early", Dropfile(Door32("2", "5", "Ada", "a", "1")).insert(20, "\x1a"),
       "DOOR32.SYS is short: it has 4 of its 11 lines."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    session_reset::ResetSessionState();
    std::string reason;
    EXPECT_FALSE(Take(row.text, &reason));
    EXPECT_EQ(reason, row.reason);
    EXPECT_FALSE(NodeRecordRead || NodeConfigRead || SessionFromDropfile);
    EXPECT_EQ(NodeRecord.UserName().length, 0);
    EXPECT_EQ(Node, 0);
  }
}

// --- a door's start-up with -F -------------------------------------------------

struct Seen {
  bool started = false;
  std::string name;
  uint8_t node = 0;
  bool local = false;
};
Seen seen;

void DoorStart() {
  KitInit();
  TakeDropfileArgument();
  KitStartup();
  seen.started = true;
  seen.name = Str(NodeRecord.UserName());
  seen.node = Node;
  seen.local = LocalMode;
  platform::Halt(0);
}

std::string Screen() {
  std::string text;
  for (const std::string& row : ScreenRows()) text += row + "\n";
  return text;
}

TEST_F(DropfileSessionTest, ADoorStartsFromItsDropfileAndWritesNothingBack) {
  fixtures::TempBbs bbs;
  // Node files of node 3 beside it: they must stay as they are.
  records::RecordBytes caller = fixtures::DefaultNodeRecord(3);
  ASSERT_TRUE(bbs.WriteNodeRecord(3, caller));
  ASSERT_TRUE(bbs.WriteNodeConfig(3, fixtures::DefaultNodeConfig()));
  std::string text = Dropfile(Door32("0", "0", "Grace Hopper", "Amazing", "1"));
  ASSERT_TRUE(bbs.WriteFile("door32.sys", std::vector<uint8_t>(text.begin(), text.end())));
  std::vector<uint8_t> recordBefore = bbs.ReadFile(fixtures::NodeRecordName(3));

  seen = Seen{};
  int code = RunKit(DoorStart, {"-F" + bbs.Path("door32.sys")}, {"PCEXPRESS=" + bbs.dir});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seen.started);
  EXPECT_EQ(seen.name, "Grace Hopper");
  EXPECT_EQ(seen.node, 3);
  EXPECT_TRUE(seen.local);
  EXPECT_EQ(bbs.ReadFile("door32.sys"), std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(bbs.ReadFile(fixtures::NodeRecordName(3)), recordBefore);
}

TEST_F(DropfileSessionTest, AMissingOrDamagedDropfileIsReportedAndTheDoorEndsWithZero) {
  fixtures::TempBbs bbs;
  std::string damaged = Dropfile(std::vector<std::string>(4, "1"));
  ASSERT_TRUE(bbs.WriteFile("door32.sys", std::vector<uint8_t>(damaged.begin(), damaged.end())));
  struct Row {
    std::string path;
    std::string reason;
  };
  // A path of 300 characters whose first 255 name the damaged file: cut,
  // it would open that file.
  std::string overlong = bbs.Path("door32.sys");
  overlong = std::string(255 - overlong.size(), '/') + overlong + std::string(45, 'x');
  const Row rows[] = {
      {bbs.Path("nothere.sys"), "No dropfile: " + bbs.Path("nothere.sys")},
      // "|" and "@" are legal in names: the path is shown as it is, never as codes.
      {bbs.Path("|04@USERNAME@.sys"), "No dropfile: " + bbs.Path("|04@USERNAME@.sys")},
      {bbs.dir, "No dropfile: " + bbs.dir},  // a directory
      {"", "No dropfile: "},
      {bbs.Path("door32.sys"), "DOOR32.SYS is short: it has 4 of its 11 lines."},
      {overlong, "The dropfile's path is longer than 255 characters."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    session_reset::ResetSessionState();
    seen = Seen{};
    EXPECT_EQ(RunKit(DoorStart, {"-F" + row.path}, {}), 0);
    EXPECT_FALSE(seen.started);
    std::string screen = Screen();
    EXPECT_NE(screen.find("GANTRY V2.62 door start-up"), std::string::npos) << screen;
    EXPECT_NE(screen.find(row.reason), std::string::npos) << screen;
  }
}

// The port the door opens: DOOR32.SYS comm type 1 counts ports from 0 and
// takes COM1 for a handle outside the ports (a BBS's handle of its own
// system); DOOR.SYS names COM<n>: with COM0: a local session, DORINFO.DEF
// COM<n>. The UART driver, but for DORINFO.DEF's 13th line of -1. Nothing answers on these ports here, so the
// door ends at the port's start-up, after the session was read.
TEST_F(DropfileSessionTest, TheDropfilesLineNamesThePortTheDoorOpens) {
  fixtures::TempBbs bbs;
  std::vector<std::string> doorSys(52, "0");
  doorSys[9] = "Alan Turing";
  struct Row {
    std::string file;
    int port;
    int driver = 1;  // the UART driver; 3 the FOSSIL
  };
  auto door32 = [](const char* type, const char* handle) {
    return Dropfile(Door32(type, handle, "Ada", "a", "1"));
  };
  // DORINFO.DEF names COM<n> on line 4; a 13th line of -1 asks for the FOSSIL.
  auto dorinfoOn = [](const char* com, const char* fossil) {
    std::vector<std::string> lines = {"B", "S", "S", com, "9600 BAUD,N,8,1", "0", "A", "B",
                                      "L", "1", "1", "1"};
    if (*fossil != 0) lines.push_back(fossil);
    return Dropfile(lines);
  };
  auto doorSysOn = [&](const char* com) {
    doorSys[0] = com;
    return Dropfile(doorSys);
  };
  const Row rows[] = {
      {door32("1", "0"), 0},      {door32("1", "3"), 3},           {door32("1", "7"), 7},
      {door32("1", "8"), 0},      {door32("1", "-1"), 0},          {door32("1", "1234"), 0},
      {doorSysOn("COM1:"), 0},    {doorSysOn("COM4:"), 3},         {doorSysOn("com2:"), 1},
      {dorinfoOn("COM2", ""), 1}, {dorinfoOn("COM1", "-1"), 0, 3}, {dorinfoOn("COM3", "0"), 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file.substr(0, row.file.find('\r', 3)));
    session_reset::ResetSessionState();
    ASSERT_TRUE(bbs.WriteFile("dropfile", std::vector<uint8_t>(row.file.begin(), row.file.end())));
    RunKit(DoorStart, {"-F" + bbs.Path("dropfile")}, {});
    EXPECT_TRUE(SessionFromDropfile);
    EXPECT_FALSE(LocalMode);
    EXPECT_EQ(NodeConfig.PortNumber(), row.port);
    EXPECT_EQ(NodeConfig.CommDriver(), row.driver);
  }
}

// DOOR32.SYS comm type 2 whose handle is no connected stream socket the
// door could speak telnet on: a closed descriptor, an open file (the BBS's
// log, say) that must not have the door's output written into, a socket
// with no caller on it, a number no descriptor has, none at all. Each is
// refused with why, and what would serve.
TEST_F(DropfileSessionTest, ATelnetHandleThatCannotServeIsReportedWithWhatServes) {
  fixtures::TempBbs bbs;
  std::string logText = "the BBS's log\n";
  ASSERT_TRUE(bbs.WriteFile("bbs.log", std::vector<uint8_t>(logText.begin(), logText.end())));
  int log = open(bbs.Path("bbs.log").c_str(), O_RDWR);
  ASSERT_GE(log, 0);
  int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listening, 1), 0);
  int datagram = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int unconnected = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(datagram, 0);
  ASSERT_GE(unconnected, 0);
  int closed = dup(log);  // the last number taken: nothing takes it again
  close(closed);
  struct Row {
    long handle;
    const char* why;
  };
  const Row rows[] = {
      {closed, "No such descriptor is open."},
      {log, "It is no socket."},
      {listening, "It is a listening socket."},
      {datagram, "It is no stream socket."},
      {unconnected, "No caller is connected to it."},
      {70000, "No descriptor has that number."},
      {999999999, "No descriptor has that number."},
      {-1, "The BBS passed none."},
      {0, "The BBS passed none."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    session_reset::ResetSessionState();
    seen = Seen{};
    std::string text = Dropfile(Door32("2", std::to_string(row.handle), "Grace Hopper", "Amazing", "1"));
    ASSERT_TRUE(bbs.WriteFile("door32.sys", std::vector<uint8_t>(text.begin(), text.end())));
    EXPECT_EQ(RunKit(DoorStart, {"-F" + bbs.Path("door32.sys")}, {}), 0);
    EXPECT_FALSE(seen.started);
    std::string screen = Screen();
    EXPECT_NE(screen.find("The dropfile's telnet socket " + std::to_string(row.handle) +
                          " cannot be used as this door's line.\n" + row.why +
                          "\nA line that serves: GANTRY_COM1=stdio, -P<line>, or a connected socket.\n"),
              std::string::npos)
        << screen;
  }
  close(log);
  close(listening);
  close(datagram);
  close(unconnected);
  EXPECT_EQ(bbs.ReadFile("bbs.log"), std::vector<uint8_t>(logText.begin(), logText.end()));
}

}  // namespace
