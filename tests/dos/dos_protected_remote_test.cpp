// BIGDOOR.EXE, the protected-mode door, for a caller on line in DOSBox, with
// EMS on (the loader in VCPI mode) and off (its own switch): COM1 is DOSBox's emulated UART with its Hayes
// modem behind it, served by the kit's UART driver with its interrupts taken
// in protected mode and, while DOS or the BIOS runs, in real mode and sent
// up. The caller sees the door's figures, answers its key prompt and sees
// the key again. A FOSSIL node ends with "Failed to open port: 2950", since
// DOSBox has no FOSSIL. The node record is written back each time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "dos/big_door/big_door_figures.h"
#include "dos/dosbox_session.h"
#include "dos/modem_callers.h"
#include "support/fixtures.h"
#include "support/screen_dump.h"
#include "tools/records/records.h"

namespace {

const std::string kDoorEnded = "\r\nLINE STILL UP\r\n";

struct NodeCase {
  const char* tag;  // also the door directory
  int node;
  int commDriver;  // 1 UART, 3 FOSSIL
};
const NodeCase kCaller = {"CALLER", 2, 1};
const NodeCase kFossil = {"FOSSIL", 5, 3};

// One DOSBox run of both nodes, with EMS on or off.
template <bool kEms>
class RemoteRun : public ModemSuite<RemoteRun<kEms>> {
 protected:
  using Suite = ModemSuite<RemoteRun<kEms>>;
  static void SetUpTestSuite() {
    Suite::StartSession();
    auto& board = Suite::board;
    auto& session = Suite::session;
    session->SetEms(kEms);
    std::filesystem::copy_file(BuiltDosProgram("BIGDOOR.EXE"), board->Path("BIGDOOR.EXE"));
    std::filesystem::copy_file(BuiltDosProgram("LINE.COM"), board->Path("LINE.COM"));
    for (const NodeCase& c : {kCaller, kFossil}) {
      records::RecordBytes record = fixtures::DefaultRemoteNodeRecord(c.node);
      nodeRecords[c.node] = record.bytes;
      // Longer than the record: the write-back shows as the cut to its length.
      ASSERT_TRUE(board->WriteLongNodeRecord(c.node, record));
      records::RecordBytes config = fixtures::DefaultNodeConfig();
      ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "PortNumber", 0));
      ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "CommDriver", c.commDriver));
      ASSERT_TRUE(board->WriteNodeConfig(c.node, config));
    }
    DosCase call{kCaller.tag, kCaller.tag, "C:\\BIGDOOR.EXE -N2", true};
    call.before = {"C:\\LINE.COM W", "CALL C:\\EXITCODE.BAT WCALLER"};
    call.after = {"C:\\LINE.COM R"};
    session->AddCase(call);
    session->AddCase({kFossil.tag, kFossil.tag, "C:\\BIGDOOR.EXE -N5", true});
    Suite::RunWithCallers(1, [](const ModemCallers& all, size_t, int line) {
      std::string received;
      if (WaitFor(all, line, received, "Press a key: ")) send(line, "x", 1, 0);
      WaitFor(all, line, received, kDoorEnded);
      close(line);
      return received;
    });
  }

  static void ExpectTheCallerSawTheFiguresAndTheirKey() {
    EXPECT_EQ(Suite::session->ExitCode("WCALLER"), 0) << "no carrier before the run";
    EXPECT_EQ(Suite::session->ExitCode(kCaller.tag), 0);
    const std::string& received = Suite::callers->Received(0);
    for (const char* label : {"Tables", "Steps"})
      EXPECT_NE(received.find(ExpectedFigures()[label] + "\r\n"), std::string::npos) << received;
    EXPECT_NE(received.find("Press a key: Key x\r\nGoodbye."), std::string::npos) << received;
    EXPECT_EQ(Suite::board->ReadFile(fixtures::NodeRecordName(kCaller.node)), nodeRecords[kCaller.node]);
    // The port as the board left it: DTR and RTS up, OUT2 off (the UART's
    // interrupt line given back), no interrupt pending.
    std::map<std::string, int> registers =
        LineRegisters(Suite::board->ReadFile(std::string(kCaller.tag) + "/LINE.TXT"));
    ASSERT_EQ(registers.size(), 3u) << "LINE.COM R wrote no registers";
    EXPECT_EQ(registers["MCR"], 0x03);
    EXPECT_EQ(registers["IIR"] & 0x01, 0x01);
  }

  static void ExpectTheFossilNodeFailedToOpenItsPort() {
    ScreenDump screen;
    ASSERT_TRUE(ReadScreenDump(Suite::session->ScreenDumpPath(kFossil.tag), screen));
    EXPECT_TRUE(ScreenShows(screen, "Failed to open port: 2950"));
    EXPECT_EQ(Suite::session->ExitCode(kFossil.tag), 0);
    EXPECT_EQ(Suite::board->ReadFile(fixtures::NodeRecordName(kFossil.node)), nodeRecords[kFossil.node]);
  }

  static inline std::map<int, std::vector<uint8_t>> nodeRecords;
};

using DosProtectedRemoteEmsOn = RemoteRun<true>;
using DosProtectedRemoteEmsOff = RemoteRun<false>;

TEST_F(DosProtectedRemoteEmsOn, TheCallerSeesTheFiguresAndTheKeyTheyTyped) {
  ExpectTheCallerSawTheFiguresAndTheirKey();
}
TEST_F(DosProtectedRemoteEmsOff, TheCallerSeesTheFiguresAndTheKeyTheyTyped) {
  ExpectTheCallerSawTheFiguresAndTheirKey();
}
TEST_F(DosProtectedRemoteEmsOn, AFossilNodeWithoutAFossilFailsToOpenItsPort) {
  ExpectTheFossilNodeFailedToOpenItsPort();
}
TEST_F(DosProtectedRemoteEmsOff, AFossilNodeWithoutAFossilFailsToOpenItsPort) {
  ExpectTheFossilNodeFailedToOpenItsPort();
}

}  // namespace
