// The template door as a Linux BBS starts it: with -F naming the BBS's
// DOOR32.SYS, whose comm type 2 hands over the caller's telnet socket on an
// inherited descriptor (no host setting at all), or its DOOR.SYS, whose
// COM1: is the emulated COM1. The door greets the caller the dropfile
// names, takes a key, and leaves the caller connected to the BBS; the
// dropfile stays as the BBS wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process_start.h"
#include "support/program_run.h"
#include "support/read_until.h"
#include "tools/records/records.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class DropfileDoorTest : public ::testing::Test {
 protected:
  // Runs the door with -F on `dropfile` (written to the node folder) and
  // the caller on `callerEnd`: it answers the key prompt with "x". What the
  // caller received, and the door's exit code in `code`.
  std::string CallDoor(const std::string& name, const std::string& dropfile,
                       const std::vector<std::string>& env, const std::vector<int>& inherited, int callerEnd,
                       int* code, int standardStreams = -1) {
    EXPECT_TRUE(node.WriteFile(name, Bytes(dropfile)));
    std::vector<std::string> environment = {"GANTRY_SCREEN=none"};
    environment.insert(environment.end(), env.begin(), env.end());
    StartedProgram door = StartBuiltProgram("mydoor", {"-F" + node.Path(name)}, environment, node.dir,
                                            ProgramStreams{standardStreams, standardStreams, -1, inherited});
    std::string received;
    ReadUntil(callerEnd, "Press a key", received);
    EXPECT_EQ(send(callerEnd, "x", 1, 0), 1);
    ReadUntil(callerEnd, "Goodbye.", received);
    *code = WaitForProgram(door);
    EXPECT_EQ(node.ReadFile(name), Bytes(dropfile)) << "the dropfile stays as the BBS wrote it";
    return received;
  }

  fixtures::TempBbs node;
};

TEST_F(DropfileDoorTest, FromDoor32SysWithTheTelnetSocketHandedOver) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int bbsEnd = pair[0], caller = pair[1];
  std::string dropfile =
      "2\r\n" + std::to_string(bbsEnd) +
      "\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n4\r\n";
  int code = -1;
  std::string received = CallDoor("door32.sys", dropfile, {}, {bbsEnd}, caller, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(received.rfind("\xFF\xFB\x01", 0), 0u) << "a telnet line: ECHO offered first";
  EXPECT_NE(received.find("Grace Hopper"), std::string::npos) << received;
  EXPECT_NE(received.find("thank you."), std::string::npos) << received;

  // The call is still up, and the socket the BBS's again (blocking).
  EXPECT_EQ(fcntl(bbsEnd, F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(send(bbsEnd, "back at the BBS", 15, MSG_NOSIGNAL), 15);
  std::string after;
  EXPECT_NE(ReadUntil(caller, "back at the BBS", after).find("back at the BBS"), std::string::npos);
  close(bbsEnd);
  close(caller);
}

TEST_F(DropfileDoorTest, FromDoorSysOnCom1) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[1] = "38400";
  lines[3] = "2";
  lines[9] = "Alan Turing";
  lines[10] = "Wilmslow";
  lines[14] = "30";
  lines[18] = "25";
  lines[19] = "GR";
  lines[35] = "Prof";
  std::string dropfile;
  for (const std::string& line : lines) dropfile += line + "\r\n";
  int code = -1;
  std::string received = CallDoor("DOOR.SYS", dropfile, {"GANTRY_COM1=fd:" + std::to_string(pair[0])},
                                  {pair[0]}, pair[1], &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(received.find("Alan Turing"), std::string::npos) << received;
  EXPECT_NE(received.find("\x1b["), std::string::npos) << "GR: the caller gets colour";
  EXPECT_NE(received.find("thank you."), std::string::npos) << received;
  close(pair[0]);
  close(pair[1]);
}

// A BBS that cannot hand over a socket writes -1 as the handle and puts
// the caller on standard input and output (here a socket, as inetd does).
TEST_F(DropfileDoorTest, FromDoor32SysWithoutAHandleOnStandardInputAndOutput) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::string dropfile =
      "2\r\n-1\r\n38400\r\nExample BBS 1.0\r\n12\r\nGrace Hopper\r\nAmazing\r\n50\r\n30\r\n1\r\n4\r\n";
  int code = -1;
  std::string received = CallDoor("door32.sys", dropfile, {"GANTRY_COM1=stdio"}, {}, pair[1], &code, pair[0]);
  EXPECT_EQ(code, 0);
  EXPECT_NE(received.find("Grace Hopper"), std::string::npos) << received;
  EXPECT_NE(received.find("thank you."), std::string::npos) << received;
  close(pair[0]);
  close(pair[1]);
}

// Two programs on one call, as a BBS chains them with the caller's socket
// on a descriptor it keeps: DROPSHIM writes DOOR.SYS (the caller's terminal
// answers its probe), then the door starts from that file on the same line.
TEST_F(DropfileDoorTest, AConverterAndADoorOnOneCall) {
  fixtures::TempBbs bbs;
  fixtures::RemoteNodeFiles files;
  ASSERT_TRUE(fixtures::WriteRemoteNode(bbs, 2, 1, false, &files));
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  std::vector<std::string> env = {"PCEXPRESS=" + bbs.dir, "GANTRY_SCREEN=none",
                                  "GANTRY_COM1=telnet-fd:" + std::to_string(pair[0])};
  ProgramStreams streams{-1, -1, -1, {pair[0]}};

  StartedProgram converter = StartBuiltProgram("dropshim", {"-N2"}, env, node.dir, streams);
  std::string received;
  for (int probe = 0; probe < 2; ++probe) {  // the terminal answers each cursor request
    ReadUntil(pair[1], "\x1b[6n", received);
    size_t request = received.find("\x1b[6n");
    ASSERT_NE(request, std::string::npos) << received;
    received.erase(0, request + 4);
    EXPECT_EQ(send(pair[1], "\x1b[5;5R", 6, 0), 6);
  }
  EXPECT_EQ(WaitForProgram(converter), 0);
  std::vector<std::string> lines = fixtures::DropfileLines(node.ReadFile("DOOR.SYS"));
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM1:");
  EXPECT_EQ(lines[19], "GR");

  StartedProgram door = StartBuiltProgram("mydoor", {"-FDOOR.SYS"}, env, node.dir, streams);
  received.clear();
  ReadUntil(pair[1], "Press a key", received);
  EXPECT_EQ(send(pair[1], "x", 1, 0), 1);
  ReadUntil(pair[1], "Goodbye.", received);
  EXPECT_EQ(WaitForProgram(door), 0);
  EXPECT_NE(received.find(records::GetText(files.record, records::kNodeRecordFields, "UserName")),
            std::string::npos)
      << received;
  EXPECT_NE(received.find("thank you."), std::string::npos) << received;
  ASSERT_EQ(send(pair[0], "menu", 4, MSG_NOSIGNAL), 4);  // the BBS goes on with the caller
  std::string after;
  EXPECT_NE(ReadUntil(pair[1], "menu", after).find("menu"), std::string::npos);
  close(pair[0]);
  close(pair[1]);
}

// A door's help lists -F after -D and -P after -N; the converters list neither.
TEST_F(DropfileDoorTest, TheDoorsHelpListsTheDropfileAndLineSwitchesAndTheConvertersDoNot) {
  ProgramRun door = RunBuiltProgram("mydoor", {"-?"}, {}, node.dir);
  size_t d = door.output.find(" -D  "), f = door.output.find(" -F  Dropfile path switch");
  size_t n = door.output.find(" -N  "), p = door.output.find(" -P  Caller's line switch");
  ASSERT_NE(f, std::string::npos) << door.output;
  ASSERT_NE(p, std::string::npos) << door.output;
  EXPECT_LT(d, f);
  EXPECT_EQ(door.output.find('\n', n) + 1, p) << "-P straight after -N";
  ProgramRun converter = RunBuiltProgram("dropshim", {"-?"}, {}, node.dir);
  EXPECT_EQ(converter.output.find(" -F"), std::string::npos) << converter.output;
  EXPECT_EQ(converter.output.find(" -P"), std::string::npos) << converter.output;
}

}  // namespace
