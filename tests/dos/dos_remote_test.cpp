// DROPSHIM.COM for a caller on line, in DOSBox: COM1 is DOSBox's emulated
// UART with its Hayes modem behind it (serial1=modem), and the test calls the
// modem's TCP port as the caller. Before each call's run the batch does what
// a board does (LINE.COM W: 57600 baud, DTR and RTS up, auto-answer, wait for
// carrier); after it, LINE.COM R records the UART's registers and tells the
// caller the door has ended, over the same call. All cases share one DOSBox
// run, in the order of the table, each call a new connection.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dosbox_session.h"
#include "dos/modem_callers.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"
#include "tools/records/records.h"

namespace {

using records::RecordBytes;

// HangsUp leaves once it has received `hangUpAfter` bytes.
enum class Caller { AnswersTheProbe, Silent, HangsUp, None };

struct RemoteCase {
  const char* tag;  // also the door directory
  int node;
  int commDriver;  // 1 UART, 3 FOSSIL
  Caller caller;
  const char* board;   // LINE.COM's mode before the run: "W", or "WF" with the FIFO on
  size_t hangUpAfter;  // bytes of the two probes a caller who hangs up takes
};
// DOSBox's INT 14h is its BIOS serial service, no FOSSIL; that case needs no call.
// The hang-ups: in the first probe after its mark (the next text finds no
// carrier), in the second after its mark, and after both (only the probe's
// own wait is left to notice).
const RemoteCase kCases[] = {
    {"ANSWERS", 2, 1, Caller::AnswersTheProbe, "W", 0}, {"SILENT", 3, 1, Caller::Silent, "WF", 0},
    {"HANGUP", 4, 1, Caller::HangsUp, "W", 2},          {"HANGUP2", 6, 1, Caller::HangsUp, "W", 12},
    {"HANGUP3", 7, 1, Caller::HangsUp, "W", 8},         {"FOSSIL", 5, 3, Caller::None, nullptr, 0},
};

const RemoteCase& Find(const std::string& tag) {
  for (const RemoteCase& c : kCases)
    if (tag == c.tag) return c;
  ADD_FAILURE() << "no case " << tag;
  return kCases[0];
}

// The ANSI probe as the caller sees it: a space, the character 254, then the
// cursor-position request; DOOR.SYS's graphics line sends it twice.
const std::string kProbe = std::string(" \xFE") + "\x1b[6n";
// What LINE.COM R sends once the door has ended.
const std::string kDoorEnded = "\r\nLINE STILL UP\r\n";

// What a caller of `kind` does on its call; it reads until the door has
// ended, the caller hangs up, or the call's minute is up.
std::string Call(const RemoteCase* call, const ModemCallers& callers, int line) {
  const Caller kind = call->caller;
  std::string received;
  const std::string cursorRequest = "\x1b[6n";
  char buffer[256];
  pollfd p{line, POLLIN, 0};
  // A door run takes a few seconds; a minute ends a call that never ends.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (received.find(kDoorEnded) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (poll(&p, 1, 1000) != 1) {
      if (callers.DosBoxEnded()) break;
      continue;
    }
    ssize_t n = recv(line, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      received.push_back(buffer[i]);
      if (kind == Caller::HangsUp && received.size() == call->hangUpAfter) {
        close(line);
        return received;
      }
      if (kind == Caller::AnswersTheProbe && received.size() >= cursorRequest.size() &&
          received.compare(received.size() - cursorRequest.size(), cursorRequest.size(), cursorRequest) ==
              0) {
        const char report[] = "\x1b[12;40R";
        send(line, report, sizeof report - 1, 0);
      }
    }
  }
  close(line);
  return received;
}

class DosRemote : public ModemSuite<DosRemote> {
 protected:
  static void SetUpTestSuite() {
    StartSession();
    for (const RemoteCase& c : kCases) WriteNode(c);
    std::filesystem::copy_file(BuiltDosProgram("DROPSHIM.COM"), board->Path("DROPSHIM.COM"));
    std::filesystem::copy_file(BuiltDosProgram("LINE.COM"), board->Path("LINE.COM"));

    std::vector<const RemoteCase*> calls;
    for (const RemoteCase& c : kCases) {
      DosCase run{c.tag, c.tag, "C:\\DROPSHIM.COM -N" + std::to_string(c.node), true};
      if (c.caller != Caller::None) {
        calls.push_back(&c);
        run.before = {std::string("C:\\LINE.COM ") + c.board, std::string("CALL C:\\EXITCODE.BAT W") + c.tag};
        if (c.caller != Caller::HangsUp) run.after = {"C:\\LINE.COM R"};
      }
      session->AddCase(run);
    }
    RunWithCallers(calls.size(), [calls](const ModemCallers& all, size_t n, int line) {
      return Call(calls[n], all, line);
    });
  }
  static void TearDownTestSuite() {
    ModemSuite::TearDownTestSuite();
    written.clear();
  }

  // The node's record is longer than its image, so the write-back shows as
  // the cut to the image's length.
  static void WriteNode(const RemoteCase& c) {
    RecordBytes caller = fixtures::DefaultRemoteNodeRecord(c.node);
    std::vector<uint8_t> longer = caller.bytes;
    longer.resize(caller.bytes.size() + 96, 0x77);
    ASSERT_TRUE(board->WriteFile(fixtures::NodeRecordName(c.node), longer));
    RecordBytes config = fixtures::DefaultNodeConfig();
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "CommDriver", c.commDriver));
    ASSERT_TRUE(board->WriteNodeConfig(c.node, config));
    written[c.node] = {caller.bytes, config.bytes};
    std::filesystem::create_directories(board->Path(c.tag));
  }

  // The call's index among the cases with a caller.
  static size_t CallIndex(const std::string& tag) {
    size_t n = 0;
    for (const RemoteCase& c : kCases) {
      if (tag == c.tag) break;
      if (c.caller != Caller::None) ++n;
    }
    return n;
  }

  // The board's side saw the call answered before the door started.
  static void ExpectCarrierBeforeTheRun(const std::string& tag) {
    EXPECT_TRUE(callers->Connected(CallIndex(tag))) << tag << ": the test never reached DOSBox's modem";
    std::vector<uint8_t> modem = board->ReadFile(tag + "/MODEM.TXT");
    std::string modemText(modem.begin(), modem.end());
    EXPECT_EQ(session->ExitCode("W" + tag), 0)
        << tag << ": no carrier before the run; the modem said: " << modemText;
    EXPECT_NE(modemText.find("CONNECT 57600"), std::string::npos) << tag << ": " << modemText;
  }

  static void ExpectNodeFilesWrittenBack(const RemoteCase& c) {
    EXPECT_EQ(board->ReadFile(fixtures::NodeRecordName(c.node)), written[c.node].first) << c.tag;
    EXPECT_EQ(board->ReadFile(fixtures::NodeConfigName(c.node)), written[c.node].second) << c.tag;
  }

  static ScreenDump Screen(const std::string& tag) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(session->ScreenDumpPath(tag), dump)) << "no DOS screen for " << tag;
    return dump;
  }

  static std::map<int, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> written;
};
std::map<int, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> DosRemote::written;

TEST_F(DosRemote, DoorSysGraphicsLineFollowsTheCallersTerminal) {
  struct Expected {
    const char* tag;
    const char* graphics;
  };
  for (const Expected& e : {Expected{"ANSWERS", "GR"}, Expected{"SILENT", "NG"}}) {
    SCOPED_TRACE(e.tag);
    ExpectCarrierBeforeTheRun(e.tag);
    EXPECT_EQ(session->ExitCode(e.tag), 0);
    std::vector<std::string> lines =
        fixtures::DropfileLines(board->ReadFile(std::string(e.tag) + "/DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "COM1:");
    EXPECT_EQ(lines[19], e.graphics);
    // Both probes reached the caller, and after the door's end the board
    // still reached the caller on the same call.
    EXPECT_EQ(callers->Received(CallIndex(e.tag)), kProbe + kProbe + kDoorEnded);
    ExpectNodeFilesWrittenBack(Find(e.tag));
  }
}

// The port is closed with the UART put back as the board left it (line
// format, modem control, the FIFO on or off), and without dropping DTR:
// DOSBox's modem would hang up on that.
TEST_F(DosRemote, LineIsLeftUpAndTheUartAsTheBoardLeftIt) {
  struct Expected {
    const char* tag;
    int fifoBits;  // interrupt identification bits 7-6: 11 with the FIFO on
  };
  for (const Expected& e : {Expected{"ANSWERS", 0x00}, Expected{"SILENT", 0xC0}}) {
    SCOPED_TRACE(e.tag);
    std::map<std::string, int> registers = LineRegisters(board->ReadFile(std::string(e.tag) + "/LINE.TXT"));
    ASSERT_EQ(registers.size(), 3u) << "LINE.COM R wrote no registers";
    EXPECT_EQ(registers["IIR"] & 0xC0, e.fifoBits);
    EXPECT_EQ(registers["MCR"], 0x03);         // DTR and RTS up, OUT2 off, as before the run
    EXPECT_EQ(registers["MSR"] & 0x80, 0x80);  // carrier
    EXPECT_EQ(registers["IIR"] & 0x01, 0x01);  // no interrupt pending: IER as it was, 0
  }
}

// A caller gone in either probe or after both: the modem's own "NO CARRIER"
// that then waits at the UART is no answer to the probe.
TEST_F(DosRemote, CallerWhoHangsUpDuringTheProbeEndsTheRunWith99) {
  for (const RemoteCase& c : kCases) {
    if (c.caller != Caller::HangsUp) continue;
    SCOPED_TRACE(c.tag);
    ExpectCarrierBeforeTheRun(c.tag);
    EXPECT_EQ(session->ExitCode(c.tag), 99);
    EXPECT_TRUE(ScreenShows(Screen(c.tag), "No carrier..."));
    EXPECT_FALSE(board->Exists(std::string(c.tag) + "/DOOR.SYS"));
    EXPECT_EQ(callers->Received(CallIndex(c.tag)), (kProbe + kProbe).substr(0, c.hangUpAfter));
    ExpectNodeFilesWrittenBack(c);
  }
}

TEST_F(DosRemote, FossilNodeWithoutAFossilFailsToOpenItsPort) {
  const RemoteCase& c = Find("FOSSIL");
  EXPECT_EQ(session->ExitCode(c.tag), 0);
  EXPECT_TRUE(ScreenShows(Screen(c.tag), "Failed to open port: 2950"));
  EXPECT_FALSE(board->Exists("FOSSIL/DOOR.SYS"));
  ExpectNodeFilesWrittenBack(c);
}

}  // namespace
