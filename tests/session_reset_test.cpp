// ResetKit (and ResetDoor for the door layer) gives exactly the state a fresh
// program starts with, so tests that run many programs in one process see no
// drift between them. Each check runs in a fresh process (a child that runs
// the test executable anew), where the kit's objects still hold their start
// values. The objects are every variable the kit library and the door
// layer's library define, read from the symbols the linker has (see
// support/kit_objects.h): a variable added to the kit is checked from the
// moment it exists.
#include "support/session_reset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gantry/door.h"
#include "kit/comm/driver_table.h"
#include "kit/console/local_console.h"
#include "kit/output/byte_output.h"
#include "kit/output/output_path.h"
#include "kit/session/kit_reset.h"
#include "kit/session/startup.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "programs/dropshim/dropshim_run.h"
#include "support/fixtures.h"
#include "support/kit_objects.h"
#include "support/kit_run.h"
#include "support/machine_fixture.h"

namespace {

using platform::host::ModemLine;

// Reports what went wrong to the parent test and ends the child.
[[noreturn]] void EndChild(const std::string& failures) {
  if (!failures.empty()) std::fprintf(stderr, "%s", failures.c_str());
  std::fflush(stderr);
  std::_Exit(failures.empty() ? 0 : 1);
}

std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += "  " + name + "\n";
  return text;
}

// --- the runs ----------------------------------------------------------------

// A door that changes what a door may change: a macro that reads the
// conference file, its own code mode and clear-screen sequence, console
// settings, port resources, the terminal interpreter left inside a sequence
// with reverse video on, and an end by a run-time error.
void ADoorOfItsOwn() {
  KitInit();
  KitStartup();
  SendLine(View("@CONFNAME@ |14in yellow"));
  CodeMode = 0;
  ClearScreenSequence.Assign(View("\x1b[H\x1b[J"));
  ConsoleSettings.EdgeHold = !ConsoleSettings.EdgeHold;
  ConsoleSettings.ScreenColumns = 40;
  ActiveDriver.SetPortResources(2, 0x3E8, 5, 0);
  LocalWrite(View("\x1b[7mreversed\x1b[1;"));
  platform::RunError(201);
}

// The caller's line of the door run below, for its DoorMain to type on.
platform::host::TestPeer* doorLine = nullptr;

// A door through the door layer's program entry (its DoorMain is below).
void ADoor() { ProgramMain(); }

// What a run leaves for the caller and the sysop to see.
struct Outcome {
  int exitCode = -1;
  std::vector<uint8_t> screen;  // character and attribute of every cell
  std::vector<uint8_t> doorSys, nodeRecord, nodeConfig;
  bool operator==(const Outcome& o) const {
    return exitCode == o.exitCode && screen == o.screen && doorSys == o.doorSys &&
           nodeRecord == o.nodeRecord && nodeConfig == o.nodeConfig;
  }
};

class Board {
 public:
  Board() {
    home.WriteNodeRecord(1, fixtures::DefaultNodeRecord(1));
    home.WriteNodeConfig(1, fixtures::DefaultNodeConfig());
    home.WriteNodeRecord(4, fixtures::DefaultNodeRecord(4));  // no configuration: the banner
    for (int node : {2, 3}) {
      home.WriteNodeRecord(node, fixtures::DefaultRemoteNodeRecord(node));
      records::RecordBytes config = fixtures::DefaultNodeConfig();
      fixtures::SetNumber(config, records::kNodeConfigFields, "CommDriver", node == 2 ? 1 : 3);
      home.WriteNodeConfig(node, config);
    }
    home.WriteConferences(fixtures::DefaultConferences());
    started = chdir(door.dir.c_str()) == 0;
  }
  ~Board() { (void)chdir("/"); }

  // A run on a machine at power-on; the kit is not reset here.
  Outcome Run(void (*program)(), const std::vector<std::string>& args, void (*machine)() = nullptr) {
    machine_fixture::FreshMachine(machine_fixture::kJanuary1997Noon);
    platform::host::ScreenReset();
    if (machine != nullptr) machine();
    door.Remove("DOOR.SYS");
    Outcome outcome;
    outcome.exitCode = RunKit(program, args, {"PCEXPRESS=" + home.dir});
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        platform::host::Cell cell = platform::host::ScreenCell(column, row);
        outcome.screen.push_back(cell.ch);
        outcome.screen.push_back(cell.attr);
      }
    outcome.doorSys = door.ReadFile("DOOR.SYS");
    std::string node = args.empty() ? "1" : args[0].substr(2);
    outcome.nodeRecord = home.ReadFile("PCEDOOR.DA" + node);
    outcome.nodeConfig = home.ReadFile("EXPRESS.CF" + node);
    return outcome;
  }
  // The runs whose outcome a fresh program decides: a local conversion, and
  // a node without its configuration, whose banner carries colour codes.
  std::vector<Outcome> FirstRuns() { return {Run(RunDropshim, {"-N1"}), Run(RunDropshim, {"-N4"})}; }

  fixtures::TempBbs home;
  fixtures::TempBbs door;
  bool started = false;
};

void CallerOnTheUart() {
  platform::host::TestPeer* peer =
      platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  platform::host::PeerSetLine(peer, ModemLine::Dsr, true);
  doorLine = peer;
}
void CallerOnTheFossil() {
  platform::host::PeerSetLine(platform::host::AttachFossilTestPeer(0), ModemLine::Dcd, true);
}
void MonochromeScreen() { platform::SetTextMode(7); }

// Sessions one after another, as a host runs them, each leaving its state.
void RunSessions(Board& board) {
  board.Run(RunDropshim, {"-N2"}, CallerOnTheUart);
  board.Run(RunDropshim, {"-N3"}, CallerOnTheFossil);
  board.Run(ADoorOfItsOwn, {"-N1", "-Q"});
  board.Run(ADoor, {"-N2"}, CallerOnTheUart);
  board.Run(RunDropshim, {"-N1", "-A", "-C", "-L", "-T", "-D"}, MonochromeScreen);
  board.Run(RunDropshim, {"-N1", "-?"});
}

void CheckARunAfterTheResetIsAFirstRun() {
  std::string error;
  std::vector<kit_objects::Object> objects = kit_objects::Find(&error);
  if (objects.empty()) EndChild("the kit's objects: " + error + "\n");
  const kit_objects::Bytes start = kit_objects::Take(objects);
  std::string failures;
  {
    Board board;
    if (!board.started) EndChild("cannot enter the door directory\n");
    const std::vector<Outcome> first = board.FirstRuns();

    RunSessions(board);
    std::vector<std::string> changed = kit_objects::Changed(objects, start, kit_objects::Take(objects));
    // Without the reset the sessions show: what they left changes the runs.
    if (board.FirstRuns() == first) failures += "the sessions left nothing that changes a later run\n";

    machine_fixture::FreshMachine();
    session_reset::ResetSessionState();
    std::vector<std::string> kept = kit_objects::Changed(objects, start, kit_objects::Take(objects));
    if (!kept.empty())
      failures += "the sessions changed " + std::to_string(changed.size()) +
                  " of the kit's objects; after the reset these still differ from the start:\n" +
                  Listed(kept);
    if (board.FirstRuns() != first) failures += "a run after the reset differs from the first run\n";
  }
  EndChild(failures);
}

TEST(KitReset, ARunAfterTheResetIsAFirstRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckARunAfterTheResetIsAFirstRun(), ::testing::ExitedWithCode(0), "");
}

// Every byte of every writable kit object changed, then the reset, twice
// with two different changes. A byte the reset writes comes out the same both
// times and must be its start value; an object none of whose bytes the reset
// writes is state the reset forgets. (A byte left alone inside an object is
// the compiler's padding or a member its reset misses; the test above finds
// the latter by the full comparison after real sessions.)
void CheckTheResetCoversEveryObject() {
  std::string error;
  std::vector<kit_objects::Object> objects = kit_objects::Find(&error);
  if (objects.empty()) EndChild("the kit's objects: " + error + "\n");
  const kit_objects::Bytes start = kit_objects::Take(objects);
  kit_objects::Bytes after[2];
  const uint8_t kChanges[2] = {0xFF, 0x5A};
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t n = 0; n < objects.size(); ++n)
      if (objects[n].writable)
        for (size_t i = 0; i < objects[n].size; ++i)
          objects[n].address[i] = static_cast<uint8_t>(start[n][i] ^ kChanges[pass]);
    session_reset::ResetSessionState();
    after[pass] = kit_objects::Take(objects);
  }
  std::vector<std::string> forgotten, wrong;
  size_t writable = 0;
  for (size_t n = 0; n < objects.size(); ++n) {
    if (!objects[n].writable) continue;
    ++writable;
    size_t written = 0;
    bool startValues = true;
    for (size_t i = 0; i < objects[n].size; ++i) {
      if (after[0][n][i] != after[1][n][i]) continue;
      ++written;
      startValues = startValues && after[0][n][i] == start[n][i];
    }
    if (written == 0) forgotten.push_back(objects[n].name);
    if (!startValues) wrong.push_back(objects[n].name);
  }
  std::string failures;
  if (writable == 0) failures += "no writable kit object found\n";
  if (!forgotten.empty()) failures += "ResetKit and ResetDoor do not reset:\n" + Listed(forgotten);
  if (!wrong.empty())
    failures += "ResetKit and ResetDoor give other values than a fresh program's to:\n" + Listed(wrong);
  EndChild(failures);
}

TEST(KitReset, CoversEveryObjectOfTheKit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckTheResetCoversEveryObject(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The door of the run above: its own inactivity time-out, an Enter whose LF
// is still to come, a wait.
void DoorMain() {
  SetInactivityTimeout(42);
  platform::host::PeerInject(doorLine, "\r");
  GetKey();
  GetKeyWithin(1);
}
