// The caller hanging up at every byte of every text each program sends to
// the caller: DROPSHIM's ANSI probe, and the run-time error report either
// program sends when its dropfile cannot be made. Each program's main logic
// runs in this process on a fake port whose carrier drops once the caller
// has taken a given number of bytes (the fixed clock makes the probe's
// waits virtual). A caller gone before the last byte is a lost caller: "No
// carrier...", exit code 99, no dropfile, both node files written back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "kit/console/local_console.h"
#include "kit/session/startup.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "programs/common/dropfile_writer.h"
#include "programs/common/missing_node_file.h"
#include "programs/dropinfo/dorinfo_def.h"
#include "programs/dropshim/door_sys.h"
#include "support/fake_port.h"
#include "support/fixtures.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

// The carrier drops once the caller has taken this many bytes.
size_t callerLeavesAfter = SIZE_MAX;

// A program's main logic as its own source has it, with the fake port put
// into the driver table once the communications layer is initialised.
template <const char* kDropfile, void (*kWrite)()>
void Program() {
  ClaimDropfile(kDropfile);
  KitInit();
  fake_port::InstallToOpen().carrierFor = callerLeavesAfter;
  KitStartup();
  StopUnlessNodeFilesRead("title");
  kWrite();
  platform::Halt(0);
}
constexpr char kDoorSys[] = "DOOR.SYS";
constexpr char kDorinfoDef[] = "DORINFO.DEF";

struct ProgramCase {
  const char* name;
  const char* dropfile;
  void (*main)();
};
const ProgramCase kPrograms[] = {
    {"dropshim", kDoorSys, Program<kDoorSys, WriteDoorSys>},
    {"dropinfo", kDorinfoDef, Program<kDorinfoDef, WriteDorinfoDef>},
};

class LostCallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(chdir(door.dir.c_str()), 0);
    record = fixtures::DefaultRemoteNodeRecord(1);
    config = fixtures::DefaultNodeConfig();
    // The driver of the initialisation stays, with the fake port in it.
    ASSERT_TRUE(records::SetField(config, records::kNodeConfigFields, "CommDriver", 0));
  }
  void TearDown() override {
    KitPort = nullptr;
    EmptyPortSlots();
    InstallUnsupportedDriver();
    platform::host::UseRealClock();
    (void)chdir("/");
  }

  struct Outcome {
    int code;
    std::string sent;
    bool noCarrierShown;
    bool dropfileLeft;  // a file of the dropfile's name
    bool writtenBack;   // the record cut to its 1704 bytes, the configuration as it was
  };
  Outcome Run(const ProgramCase& program, size_t leavesAfter, bool dropfileBlocked) {
    std::vector<uint8_t> longRecord = record.bytes;
    longRecord.resize(1800, 0x77);
    EXPECT_TRUE(bbs.WriteFile(fixtures::NodeRecordName(1), longRecord));
    EXPECT_TRUE(bbs.WriteNodeConfig(1, config));
    // A directory of the dropfile's name cannot be created as a file: the
    // program ends in the run-time error report, which goes to the caller.
    rmdir(door.Path(program.dropfile).c_str());
    unlink(door.Path(program.dropfile).c_str());
    if (dropfileBlocked) EXPECT_EQ(mkdir(door.Path(program.dropfile).c_str(), 0755), 0);

    session_reset::ResetSessionState();
    platform::host::ResetMachine();
    platform::host::ScreenReset();
    AnsiReset();
    platform::host::SetFixedClock(1997, 1, 5, 21, 14, 5, 0);
    callerLeavesAfter = leavesAfter;
    Outcome outcome{};
    outcome.code = RunKit(program.main, {"-N1"}, {"PCEXPRESS=" + bbs.dir});
    outcome.sent = fake_port::Current().sent;
    for (const std::string& row : ScreenRows())
      outcome.noCarrierShown |= row.find("No carrier...") != std::string::npos;
    struct stat info;
    outcome.dropfileLeft = stat(door.Path(program.dropfile).c_str(), &info) == 0 && S_ISREG(info.st_mode);
    outcome.writtenBack = bbs.ReadFile(fixtures::NodeRecordName(1)) == record.bytes &&
                          bbs.ReadFile(fixtures::NodeConfigName(1)) == config.bytes;
    return outcome;
  }

  fixtures::TempBbs bbs;
  fixtures::TempBbs door;
  records::RecordBytes record;
  records::RecordBytes config;
};

TEST_F(LostCallerTest, ACallerGoneAtAnyByteOfAnyTextIsALostCaller) {
  for (const ProgramCase& program : kPrograms) {
    for (bool blocked : {false, true}) {
      SCOPED_TRACE(std::string(program.name) + (blocked ? ", dropfile blocked" : ""));
      // The whole conversation with a caller who stays.
      Outcome whole = Run(program, SIZE_MAX, blocked);
      ASSERT_EQ(whole.code, 0);
      ASSERT_EQ(whole.dropfileLeft, !blocked);
      ASSERT_TRUE(whole.writtenBack);
      if (blocked) {
        EXPECT_NE(whole.sent.find("GANTRY has intercepted a run-time error!"), std::string::npos);
      } else if (program.dropfile == kDoorSys) {
        const std::string probe = std::string(" \xFE") + "\x1b[6n";
        EXPECT_EQ(whole.sent, probe + probe);
      } else {
        EXPECT_EQ(whole.sent, "");  // DORINFO.DEF asks the caller nothing
      }

      for (size_t after = 0; after <= whole.sent.size(); ++after) {
        Outcome gone = Run(program, after, blocked);
        // The report's last text is a line end of its own: a caller gone
        // after that text began is noticed by no later text, and the
        // report ends as it does with the caller there.
        bool reportDone = blocked && after > whole.sent.size() - 2;
        if (reportDone) {
          EXPECT_EQ(gone.code, 0) << after;
          EXPECT_FALSE(gone.noCarrierShown) << after;
        } else {
          EXPECT_EQ(gone.code, 99) << after;
          EXPECT_TRUE(gone.noCarrierShown) << after;
        }
        EXPECT_FALSE(gone.dropfileLeft) << after;
        EXPECT_TRUE(gone.writtenBack) << after;
        // The text going out when the caller left goes out whole; none after it.
        EXPECT_GE(gone.sent.size(), after);
        EXPECT_EQ(gone.sent, whole.sent.substr(0, gone.sent.size())) << after;
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
