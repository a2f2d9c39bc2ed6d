// ONELINER.COM (ONELINER.EXE once the door no longer fits a .COM) for
// callers on line, in DOSBox: COM1 is DOSBox's emulated
// UART with its Hayes modem behind it, and the test calls the modem over TCP,
// one call per case. The first caller adds a line with codes in it; the
// second sees it on the wall, literally, and adds nothing; the third meets
// the sysop's keys (two minutes more, then back to the BBS), which KEYS.COM
// puts into the BIOS keyboard buffer before the door starts. Before each run
// the batch does a board's part (LINE.COM W: line set up, auto-answer, wait
// for carrier); after it LINE.COM R tells the caller the door has ended.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "dos/modem_callers.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"
#include "tools/records/records.h"

namespace {

const std::string kDoorEnded = "\r\nLINE STILL UP\r\n";
const std::string kLine = "Hello from DOS |04@CLS@";

// A call: the answer to the question, then the line to type (none: no line).
struct Call {
  std::string answer;
  std::string line;
};

void Type(int line, const std::string& text) {
  // One character at a time, as a person types.
  for (char ch : text) {
    send(line, &ch, 1, 0);
    pollfd none{-1, 0, 0};
    poll(&none, 1, 20);
  }
}

std::string MakeCall(const Call& call, const ModemCallers& callers, int line) {
  std::string received;
  if (WaitFor(callers, line, received, "[Y/N] ")) {
    Type(line, call.answer);
    if (!call.line.empty() && WaitFor(callers, line, received, "> ")) Type(line, call.line + "\r");
  }
  WaitFor(callers, line, received, kDoorEnded);
  close(line);
  return received;
}

class DosOneliner : public ModemSuite<DosOneliner> {
 protected:
  static void SetUpTestSuite() {
    StartSession();
    records::RecordBytes caller = fixtures::DefaultRemoteNodeRecord(2);
    nodeRecord = caller.bytes;
    ASSERT_TRUE(board->WriteNodeRecord(2, caller));
    records::RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
    ASSERT_TRUE(board->WriteNodeConfig(2, config));
    // ONELINER.COM while the door fits a .COM, else the build's ONELINER.EXE.
    std::string program =
        std::filesystem::exists(BuiltDosProgram("ONELINER.COM")) ? "ONELINER.COM" : "ONELINER.EXE";
    std::filesystem::copy_file(BuiltDosProgram(program), board->Path(program));
    std::filesystem::copy_file(BuiltDosProgram("LINE.COM"), board->Path("LINE.COM"));
    std::filesystem::copy_file(BuiltDosProgram("KEYS.COM"), board->Path("KEYS.COM"));

    // Both runs in the door's folder C:\WALL, as a board's batch starts it.
    for (const char* tag : {"ADD", "SEE", "KEY"}) {
      DosCase run{tag, "WALL", "C:\\" + program + " -N2", true};
      run.before = {"C:\\LINE.COM W", std::string("CALL C:\\EXITCODE.BAT W") + tag};
      // Up twice, then Alt-D: as INT 16h gives them, scan code and character.
      if (std::string(tag) == "KEY")
        run.before.insert(run.before.end(), {"C:\\KEYS.COM 4800 4800 2000", "CALL C:\\EXITCODE.BAT KKEY"});
      run.after = {"C:\\LINE.COM R"};
      session->AddCase(run);
    }
    // The third caller only waits: the sysop's keys end the door.
    const std::vector<Call> calls = {{"y", kLine}, {"n", ""}, {"", ""}};
    RunWithCallers(calls.size(), [calls](const ModemCallers& all, size_t n, int line) {
      return MakeCall(calls[n], all, line);
    });
  }

  static std::vector<uint8_t> nodeRecord;
};
std::vector<uint8_t> DosOneliner::nodeRecord;

TEST_F(DosOneliner, ACallerAddsALineAndTheNextOneSeesItLiterally) {
  EXPECT_EQ(session->ExitCode("WADD"), 0) << "no carrier before the first run";
  EXPECT_EQ(session->ExitCode("ADD"), 0);
  EXPECT_EQ(session->ExitCode("SEE"), 0);
  const std::string& first = callers->Received(0);
  EXPECT_NE(first.find("Nobody has written on the wall yet."), std::string::npos) << first;
  EXPECT_NE(first.find("> " + kLine + "\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("On the wall: \x1b[0;37m" + kLine + "\r\n"), std::string::npos) << first;
  EXPECT_NE(first.find("Goodbye!"), std::string::npos) << first;
  const std::string& second = callers->Received(1);
  std::string name = fixtures::defaults::kUserName;
  EXPECT_NE(second.find(name + "\x1b[0;37;40m: " + kLine + "\r\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("\x1b[2J"), std::string::npos) << "a caller's @CLS@ cleared the screen: " << second;
  // One record of 98 bytes in the door's folder; the node record written back.
  std::vector<uint8_t> wall = board->ReadFile("WALL/ONELINER.DAT");
  ASSERT_EQ(wall.size(), 98u);
  EXPECT_EQ(std::string(wall.begin() + 36, wall.begin() + 36 + wall[35]), kLine);
  EXPECT_EQ(board->ReadFile(fixtures::NodeRecordName(2)), nodeRecord);
}

// The sysop's view of the first call: the local screen's last row is the
// status line, with the caller's name and the minutes left (45 granted, less
// the seconds of the call), in black on light grey.
TEST_F(DosOneliner, TheLocalScreenShowsTheStatusLineWithTheCallersNameAndTime) {
  ScreenDump dump;
  ASSERT_TRUE(ReadScreenDump(session->ScreenDumpPath("ADD"), dump));
  const std::string& status = dump.rows[24];
  EXPECT_NE(status.find(fixtures::defaults::kUserName), std::string::npos) << status;
  EXPECT_NE(status.find("Node 2"), std::string::npos) << status;
  // The call takes less than a minute.
  EXPECT_TRUE(status.find("45 min left") != std::string::npos ||
              status.find("44 min left") != std::string::npos)
      << status;
  for (uint8_t attr : dump.attrs[24]) EXPECT_EQ(attr, 0x70);
  // The door's own output stayed above it.
  EXPECT_TRUE(ScreenShows(dump, "Goodbye!"));
  EXPECT_EQ(status.find("Goodbye!"), std::string::npos);
}

// The sysop's keys from the BIOS keyboard: two minutes more on the status
// line, then Alt-D ends the door with 0 and the caller goes back to the board
// (who hears so, and no goodbye of the door's).
TEST_F(DosOneliner, TheSysopsKeysGiveTimeAndSendTheCallerBack) {
  EXPECT_EQ(session->ExitCode("KKEY"), 0) << "the keys were not stored";
  EXPECT_EQ(session->ExitCode("KEY"), 0);
  const std::string& third = callers->Received(2);
  EXPECT_NE(third.find("The sysop is taking you back to the BBS."), std::string::npos) << third;
  EXPECT_EQ(third.find("Goodbye!"), std::string::npos) << third;
  EXPECT_NE(third.find(kDoorEnded), std::string::npos) << "the line is still up after the door";
  ScreenDump dump;
  ASSERT_TRUE(ReadScreenDump(session->ScreenDumpPath("KEY"), dump));
  // 45 granted and two given, less the seconds of the call.
  const std::string& status = dump.rows[24];
  EXPECT_TRUE(status.find("47 min left") != std::string::npos ||
              status.find("46 min left") != std::string::npos)
      << status;
}

}  // namespace
