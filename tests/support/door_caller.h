// A door run in this test process against a caller on the emulated COM1, on
// the fixed clock, with the call written as a script of what the caller
// does:
//
//   DoorCaller caller;
//   caller.WaitFor("Add a one-liner?").Type("y").WaitFor("> ").Type("Hello\r").WaitFor("Goodbye");
//   EXPECT_EQ(caller.Run(), 0);
//   EXPECT_EQ(caller.Screen().Row(5), "...");
//
// The steps are carried out one after another while the door runs, as its
// output reaches the caller's terminal (CallerTerminal) and machine time
// moves. A WaitFor that sees nothing in its time fails the test with what
// the caller's terminal shows and hangs up, so the door ends (99); steps the
// door's end left undone fail the test too.
//
// The node's files are in a temporary board (drive C:); the door runs in a
// temporary folder of its own (its current directory for the run), where
// its shared files and its log land, unless the test has made a folder of
// its own the current directory. It runs through its own program entry (ProgramMain of the door layer), so
// start-up, DoorMain and the exit steps are those of the real program.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/caller_terminal.h"
#include "support/fixtures.h"

namespace platform {
namespace host {
struct TestPeer;
}  // namespace host
}  // namespace platform

// Who calls, set per test.
struct CallerSettings {
  int node = 1;  // 1 to 9
  int minutesLeft = 45;
  std::string name;      // the caller's name; empty: fixtures::defaults::kUserName
  std::string alias;     // empty: none (UserAlias gives the name); else the
                         // BBS starts the door with a DOOR.SYS that has it (-F)
  bool ansi = true;      // the caller's terminal shows ANSI
  int screenLines = 24;  // the node record's screen length (0: none known)
};

class DoorCaller {
 public:
  // How long a WaitFor waits unless it says otherwise, in machine seconds.
  static constexpr double kWaitSeconds = 30;

  // A fresh machine and session state, node 1 with `minutesLeft` in the
  // node record, COM1 at 38400 bit/s 8N1 with the caller on line.
  explicit DoorCaller(int minutesLeft = 45);
  // The same for the caller `settings` describe.
  explicit DoorCaller(const CallerSettings& settings);
  // A caller on another node of the board `first` calls on, after `first`'s
  // run: the same board and the same door folder (files the door shares
  // with its other nodes), a fresh machine. Destroy it before `first`.
  DoorCaller(const CallerSettings& settings, DoorCaller& first);
  ~DoorCaller();
  DoorCaller(const DoorCaller&) = delete;
  DoorCaller& operator=(const DoorCaller&) = delete;

  // The script. Waits until `text` has been printed on the caller's
  // terminal since the last WaitFor matched (colours and cursor sequences
  // in between do not count), for at most `seconds`.
  DoorCaller& WaitFor(const std::string& text, double seconds = kWaitSeconds);
  // Types `text`, one character a millisecond; the next step comes after
  // the last one.
  DoorCaller& Type(const std::string& text);
  // Types a key without a character (kKeyUp, kKeyHome, kKeyF1, ...) as the
  // ANSI sequence a terminal sends for it; other keys as their character.
  DoorCaller& Key(int key);
  // Does nothing for `seconds`.
  DoorCaller& Pause(double seconds);
  // Waits for a cursor position request (ESC[6n), at most `seconds`, and
  // answers it with where the cursor was when it came.
  DoorCaller& AnswerCursorRequest(double seconds = kWaitSeconds);
  // Drops the carrier.
  DoorCaller& HangUp();

  // The sysop's side, at the local console. Types `text` on the local
  // keyboard.
  DoorCaller& SysopTypes(const std::string& text);
  // Presses a local key: a character, a kKey... code (an extended key, as
  // the BIOS gives it: 0 and its scan code), or with SysopAlt Alt and a
  // letter ('C' for Alt-C).
  DoorCaller& SysopKey(int key);
  DoorCaller& SysopAlt(char letter);
  // Waits until the local screen shows `text` on one of its rows, for at
  // most `seconds`.
  DoorCaller& WaitForLocal(const std::string& text, double seconds = kWaitSeconds);
  // Runs `action` at this point of the script, while the door runs (to
  // read the local screen or the machine's state there).
  DoorCaller& Do(std::function<void()> action);
  // Whether the door ended the call itself (the sysop's hang-up).
  bool CallEnded() const;

  // Runs the door with these arguments while the script is carried out;
  // the exit code. Without arguments: -N and the caller's node (and -F
  // with the DOOR.SYS when the caller has an alias).
  int Run(const std::vector<std::string>& args);
  int Run();

  // After the run (or during it, from a door's code):
  const CallerTerminal& Screen() const { return terminal_; }
  // Every byte the door sent the caller, sequences included.
  const std::string& Received() const { return received_; }
  // The local screen's rows 1 to 25 (index 0 is row 1), trailing blanks removed.
  std::vector<std::string> LocalScreen() const;
  // Seconds of machine time since the start.
  double SecondsSinceStart() const;
  // The node record as written at the start, and as it is now.
  const records::RecordBytes& NodeRecord() const { return node_; }
  std::vector<uint8_t> NodeRecordFile() const;
  // The board's folder, for files a test wants to look at.
  fixtures::TempBbs& Board() { return *bbs_; }
  // The door's folder (host path), its current directory while it runs.
  const std::string& Folder() const { return folder_->dir; }

  platform::host::TestPeer* peer = nullptr;

 private:
  struct Step;
  static uint64_t NextEventAt(void* self);
  static void AdvanceTo(void* self, uint64_t when);
  void TakeOutput();
  void CarryOut(uint64_t now);
  bool Perform(Step& step, uint64_t now);
  void Fail(const std::string& what);
  void SetUp(const CallerSettings& settings);

  std::shared_ptr<fixtures::TempBbs> bbs_;
  std::shared_ptr<fixtures::TempBbs> folder_;
  CallerSettings settings_;
  records::RecordBytes node_;
  CallerTerminal terminal_;
  std::string received_;
  std::vector<Step> steps_;
  size_t next_ = 0;         // the step being carried out
  uint64_t stepSince_ = 0;  // when it became the one
  size_t matchedUpTo_ = 0;  // where the next WaitFor looks in Printed()
  uint64_t start_ = 0;
  bool failed_ = false;
  bool doorEnded_ = false;
};
