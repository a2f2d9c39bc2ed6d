// BIGDOOR.EXE, a door of over 250 KiB built as a protected-mode DOS program,
// in DOSBox with EMS on (the loader enters protected mode through VCPI), off
// (through its own switch, memory from the XMS driver) and with neither EMS
// nor XMS (its own switch, the BIOS's extended memory), each with local
// callers on nodes: the figures over its tables and code as make_big_door.py worked
// them out, a call chain deeper than a real-mode stack, a division by zero
// and a general protection fault reported as run-time errors, the node record written back
// at each end.
// Last, a machine with no memory past the first megabyte, where the loader
// says why the door cannot run and touches nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "dos/big_door/big_door_figures.h"
#include "dos/dosbox_session.h"
#include "support/fixtures.h"
#include "support/program_run.h"
#include "support/screen_dump.h"
#include "tools/records/records.h"

namespace {

struct Caller {
  const char* tag;
  int node;
  const char* name;
};
const Caller kCallers[] = {
    {"PLAIN", 1, "Grace Hopper"},
    {"DEEP", 2, "Deep Caller"},
    {"DIVIDE", 3, "Divide Caller"},
    {"FAULT", 4, "Fault Caller"},
};

records::RecordBytes CallerRecord(const Caller& caller) {
  records::RecordBytes record = fixtures::DefaultNodeRecord(caller.node);
  records::SetField(record, records::kNodeRecordFields, "UserName", caller.name);
  return record;
}

// How DOSBox's memory is offered, and so which way the loader goes.
enum class Memory { Ems, Xms, BiosOnly };

// One DOSBox run of every caller for each way.
class DosProtected : public ::testing::TestWithParam<Memory> {
 protected:
  struct Run {
    std::unique_ptr<fixtures::TempBbs> board;
    std::unique_ptr<DosBoxSession> session;
    std::string error;
    bool ran = false;
  };

  static Run& RunFor(Memory memory) {
    static std::map<Memory, Run> runs;
    Run& run = runs[memory];
    if (run.session) return run;
    run.board = std::make_unique<fixtures::TempBbs>();
    std::filesystem::copy_file(BuiltDosProgram("BIGDOOR.EXE"), run.board->Path("BIGDOOR.EXE"));
    run.session = std::make_unique<DosBoxSession>(run.board->dir);
    run.session->SetEms(memory == Memory::Ems);
    run.session->SetXms(memory != Memory::BiosOnly);
    run.session->AddSetup("SET PCEXPRESS=C:\\");
    for (const Caller& caller : kCallers) {
      // Longer than the record: the write-back shows as the cut to 1704 bytes.
      run.board->WriteLongNodeRecord(caller.node, CallerRecord(caller));
      run.board->WriteNodeConfig(caller.node, fixtures::DefaultNodeConfig());
      run.session->AddCase(
          {caller.tag, caller.tag, "C:\\BIGDOOR.EXE -L -N" + std::to_string(caller.node), true});
    }
    run.ran = run.session->Run(&run.error);
    return run;
  }

  void SetUp() override { ASSERT_TRUE(RunFor(GetParam()).ran) << RunFor(GetParam()).error; }

  static ScreenDump Screen(const std::string& tag) {
    ScreenDump dump;
    EXPECT_TRUE(ReadScreenDump(RunFor(GetParam()).session->ScreenDumpPath(tag), dump))
        << "no screen for " << tag;
    return dump;
  }
  static int ExitCode(const std::string& tag) { return RunFor(GetParam()).session->ExitCode(tag); }
  static void ExpectWrittenBack(const Caller& caller) {
    EXPECT_EQ(RunFor(GetParam()).board->ReadFile(fixtures::NodeRecordName(caller.node)),
              CallerRecord(caller).bytes)
        << caller.tag << ": the node record written back at the end, cut to its length";
  }
};

// Too big for a .COM, the door was built as the .EXE alone, without asking.
TEST(BigDoor, IsOverTheSizeItIsBuiltToTestAndAnExeOnly) {
  EXPECT_GT(std::filesystem::file_size(BuiltDosProgram("BIGDOOR.EXE")), 250u * 1024);
  EXPECT_FALSE(std::filesystem::exists(BuiltDosProgram("BIGDOOR.COM")));
  EXPECT_EQ(ExpectedFigures().size(), 3u) << GANTRY_BIG_DOOR_EXPECTED;
}

TEST_P(DosProtected, TheDoorShowsTheFiguresOfItsTablesAndCode) {
  ScreenDump screen = Screen("PLAIN");
  for (const char* label : {"Tables", "Steps"}) EXPECT_TRUE(ScreenShows(screen, ExpectedFigures()[label]));
  EXPECT_TRUE(ScreenShows(screen, "Goodbye."));
  EXPECT_FALSE(ScreenShows(screen, "Deep "));
  EXPECT_EQ(ExitCode("PLAIN"), 0);
  ExpectWrittenBack(kCallers[0]);
}

TEST_P(DosProtected, ACallChainOf200KiBOfStackReturns) {
  ScreenDump screen = Screen("DEEP");
  EXPECT_TRUE(ScreenShows(screen, ExpectedFigures()["Deep"]));
  EXPECT_TRUE(ScreenShows(screen, "Goodbye."));
  EXPECT_EQ(ExitCode("DEEP"), 0);
  ExpectWrittenBack(kCallers[1]);
}

// A division by zero is run-time error 200, any other processor exception
// (here a general protection fault) 216; each is reported and the node
// record still written back.
TEST_P(DosProtected, ProcessorExceptionsAreReportedAsRunTimeErrors) {
  const struct {
    const Caller& caller;
    const char* error;
  } kFaults[] = {
      {kCallers[2], "Fatal error no. 200: Division by zero"},
      {kCallers[3], "Fatal error no. 216"},
  };
  for (const auto& fault : kFaults) {
    ScreenDump screen = Screen(fault.caller.tag);
    EXPECT_TRUE(ScreenShows(screen, "GANTRY has intercepted a run-time error!")) << fault.caller.tag;
    EXPECT_TRUE(ScreenShows(screen, fault.error));
    EXPECT_FALSE(ScreenShows(screen, "Goodbye.")) << fault.caller.tag;
    EXPECT_EQ(ExitCode(fault.caller.tag), 0) << fault.caller.tag;
    ExpectWrittenBack(fault.caller);
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, DosProtected, ::testing::Values(Memory::Ems, Memory::Xms, Memory::BiosOnly),
                         [](const ::testing::TestParamInfo<Memory>& info) {
                           return std::string(info.param == Memory::Ems   ? "Vcpi"
                                              : info.param == Memory::Xms ? "Xms"
                                                                          : "BiosExtendedMemory");
                         });

// The native build of the same door gives the same figures.
TEST(BigDoor, TheNativeBuildShowsTheSameFigures) {
  fixtures::TempBbs board;
  ASSERT_TRUE(board.WriteNodeRecord(2, CallerRecord(kCallers[1])));
  ASSERT_TRUE(board.WriteNodeConfig(2, fixtures::DefaultNodeConfig()));
  ProgramRun run = RunBuiltProgram("bigdoor", {"-L", "-N2"}, {"PCEXPRESS=" + board.dir + "/"}, board.dir);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  for (const auto& [label, line] : ExpectedFigures())
    EXPECT_NE(run.output.find(line), std::string::npos) << line;
}

TEST(BigDoor, WithoutExtendedMemoryTheLoaderSaysWhyAndTouchesNothing) {
  fixtures::TempBbs board;
  std::filesystem::copy_file(BuiltDosProgram("BIGDOOR.EXE"), board.Path("BIGDOOR.EXE"));
  const Caller& caller = kCallers[0];
  ASSERT_TRUE(board.WriteLongNodeRecord(caller.node, CallerRecord(caller)));
  ASSERT_TRUE(board.WriteNodeConfig(caller.node, fixtures::DefaultNodeConfig()));
  std::vector<uint8_t> before = board.ReadFile(fixtures::NodeRecordName(caller.node));
  DosBoxSession session(board.dir);
  session.SetEms(false);
  session.SetXms(false);
  session.SetMemorySize(1);
  session.AddSetup("SET PCEXPRESS=C:\\");
  session.AddCase({"NONE", "NONE", "C:\\BIGDOOR.EXE -L -N1 > C:\\NONE.TXT", false});
  std::string error;
  ASSERT_TRUE(session.Run(&error)) << error;
  std::vector<uint8_t> said = board.ReadFile("NONE.TXT");
  EXPECT_EQ(std::string(said.begin(), said.end()), "Not enough memory for this door.\r\n");
  EXPECT_EQ(session.ExitCode("NONE"), 8);
  EXPECT_EQ(board.ReadFile(fixtures::NodeRecordName(caller.node)), before);
}

}  // namespace
