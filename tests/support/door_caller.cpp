/*
 * Turns a call written as a list of steps into events of the emulated machine while the door runs
 * in the same process. The script methods only append to `steps_`, so they must come before `Run`,
 * which starts the door's program entry. As machine time moves, the machine asks `NextEventAt`
 * when the script needs attention and calls `AdvanceTo`, which passes the door's bytes to the
 * terminal and then carries out the steps that are due. `next_`, `stepSince_` and `matchedUpTo_`
 * hold the progress, and the first failure stops the script and drops the carrier.
 */
#include "support/door_caller.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "gantry/door.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/modem_record.h"
#include "platform/host/devices/machine_events.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/devices/test_peer.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_screen.h"
#include "platform/host/host_serial.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "support/kit_run.h"
#include "support/session_reset.h"

namespace {

constexpr uint64_t kNanosecondsPerSecond = 1000000000ull;
constexpr uint64_t kTypingInterval = 1000000;  // one character a millisecond

// The fraction is cut, not rounded, and 0.5 becomes 500000000. `seconds` must not be negative: the
// result is unsigned, and converting a negative double to it is undefined.
uint64_t Nanoseconds(double seconds) { return static_cast<uint64_t>(seconds * kNanosecondsPerSecond); }

platform::host::LineBackEnd* NoLine(void*) { return nullptr; }

// What a terminal sends for the keys without a character.
struct KeySequence {
  int key;
  const char* sequence;
};
const KeySequence kKeySequences[] = {
    {kKeyUp, "\x1b[A"},      {kKeyDown, "\x1b[B"},      {kKeyRight, "\x1b[C"},   {kKeyLeft, "\x1b[D"},
    {kKeyHome, "\x1b[H"},    {kKeyEnd, "\x1b[F"},       {kKeyInsert, "\x1b[2~"}, {kKeyDelete, "\x1b[3~"},
    {kKeyPageUp, "\x1b[5~"}, {kKeyPageDown, "\x1b[6~"}, {kKeyF1, "\x1bOP"},      {kKeyF2, "\x1bOQ"},
    {kKeyF3, "\x1bOR"},      {kKeyF4, "\x1bOS"},        {kKeyF5, "\x1b[15~"},    {kKeyF6, "\x1b[17~"},
    {kKeyF7, "\x1b[18~"},    {kKeyF8, "\x1b[19~"},      {kKeyF9, "\x1b[20~"},    {kKeyF10, "\x1b[21~"},
};

// Makes CR, LF and ESC visible in failure messages, so "y\r" reads as y\r on one line. Other bytes
// pass unchanged, among them the 0 that starts an extended key.
std::string Shown(const std::string& text) {
  std::string shown;
  for (unsigned char ch : text) {
    if (ch == '\r')
      shown += "\\r";
    else if (ch == '\n')
      shown += "\\n";
    else if (ch == 0x1b)
      shown += "\\e";
    else
      shown += static_cast<char>(ch);
  }
  return shown;
}

}  // namespace

// One entry of the script. The builders fill it by position (`kind`, `text`, `seconds`), so the
// order of the first three members matters. `text` is what to await or to type and `seconds` a
// time limit or the length of a pause, depending on `kind`.
struct DoorCaller::Step {
  enum class Kind {
    kWaitFor,
    kType,
    kPause,
    kAnswerCursorRequest,
    kHangUp,
    kSysopKeys,
    kWaitForLocal,
    kDo
  } kind;
  std::string text;
  double seconds = 0;
  std::function<void()> action = nullptr;
  bool begun = false;  // typing or a pause
  uint64_t until = 0;  // when it is over

  // Writes the step as the script call that makes it, for the list of steps the door's end left
  // undone. A `Key` appears as the `Type` it was turned into, so kKeyUp shows as Type("\e[A").
  std::string Describe() const {
    std::ostringstream out;
    switch (kind) {
      case Kind::kWaitFor:
        out << "WaitFor(\"" << Shown(text) << "\", " << seconds << ")";
        break;
      case Kind::kType:
        out << "Type(\"" << Shown(text) << "\")";
        break;
      case Kind::kPause:
        out << "Pause(" << seconds << ")";
        break;
      case Kind::kAnswerCursorRequest:
        out << "AnswerCursorRequest(" << seconds << ")";
        break;
      case Kind::kHangUp:
        out << "HangUp()";
        break;
      case Kind::kSysopKeys:
        out << "SysopKeys(\"" << Shown(text) << "\")";
        break;
      case Kind::kWaitForLocal:
        out << "WaitForLocal(\"" << Shown(text) << "\", " << seconds << ")";
        break;
      case Kind::kDo:
        out << "Do(...)";
        break;
    }
    return out.str();
  }
};

DoorCaller::DoorCaller(int minutesLeft) : DoorCaller(CallerSettings{1, minutesLeft, "", "", true}) {}

// The board and the door's folder are two separate temporary folders. Both are held by shared
// pointers, so that a second caller can work in the same ones.
DoorCaller::DoorCaller(const CallerSettings& settings)
    : bbs_(std::make_shared<fixtures::TempBbs>()), folder_(std::make_shared<fixtures::TempBbs>()) {
  SetUp(settings);
}

DoorCaller::DoorCaller(const CallerSettings& settings, DoorCaller& first)
    : bbs_(first.bbs_), folder_(first.folder_) {
  SetUp(settings);
}

// Builds the machine first, then the board's files. The reset has to come before the clock, the
// UART and the clocked device, which are set up on the fresh machine.
void DoorCaller::SetUp(const CallerSettings& settings) {
  using platform::host::ModemLine;
  settings_ = settings;
  platform::host::ResetMachine();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  std::filesystem::create_directories(bbs_->Path("BBS"));
  // The board's folder becomes drive C:, so BBS/ under it is the C:\BBS that `Run` names in
  // PCEXPRESS. The last argument replaces a value that an earlier caller still alive has set.
  setenv("GANTRY_DRIVE_C", bbs_->dir.c_str(), 1);
  session_reset::ResetSessionState();
  platform::host::ScreenReset();
  platform::host::ClearKeys();
  KitPort = nullptr;
  KitModem = nullptr;
  peer = platform::host::AddUartWithTestPeer(platform::host::UartModel::Uart16550A, 0x3F8, 4);
  platform::host::PeerSetLine(peer, ModemLine::Dcd, true);
  platform::host::PeerSetLine(peer, ModemLine::Cts, true);
  platform::host::PeerSetLine(peer, ModemLine::Dsr, true);
  // The board leaves the port at 38400 bit/s, 8N1.
  platform::OutPort(0x3FB, 0x80);
  // The 0x80 written to the line control register (0x3FB) turns 0x3F8 and 0x3F9 into the low and
  // high byte of the divisor: 115200 / 3 = 38400. The 0x03 that follows sets 8N1 and also clears
  // that bit, without which 0x3F8 would not be the data register again.
  platform::OutPort(0x3F8, 3);
  platform::OutPort(0x3F9, 0);
  platform::OutPort(0x3FB, 0x03);
  // After the UART, so each moment's output is on the terminal when the
  // script looks at it.
  platform::host::AddClockedDevice({this, NextEventAt, AdvanceTo, NoLine});
  start_ = platform::host::MachineNanoseconds();
  const records::FieldTable& fields = records::kNodeRecordFields;
  node_ = fixtures::DefaultRemoteNodeRecord(settings.node);
  fixtures::SetNumber(node_, fields, "TimeLeft", settings.minutesLeft);
  fixtures::SetNumber(node_, fields, "AnsiEnabled", settings.ansi ? 1 : 0);
  fixtures::SetNumber(node_, fields, "ScreenLines", settings.screenLines);
  std::string name = settings.name.empty() ? fixtures::defaults::kUserName : settings.name;
  fixtures::SetText(node_, fields, "UserName", name);
  std::string node = std::to_string(settings.node);
  // The node number ends the file name, as in PCEDOOR.DA1 for node 1. The record has to be
  // complete by now, as later changes to `node_` would not reach the file.
  bbs_->WriteFile("BBS/PCEDOOR.DA" + node, node_.bytes);
  bbs_->WriteFile("BBS/EXPRESS.CF" + node, fixtures::DefaultNodeConfig().bytes);
  if (!settings.alias.empty()) {
    // What a BBS writes for the call: the caller on COM1.
    std::vector<std::string> lines(52, "0");
    lines[0] = "COM1:";
    lines[1] = "38400";
    lines[3] = node;
    lines[9] = name;
    lines[10] = fixtures::defaults::kUserLocation;
    lines[14] = std::to_string(fixtures::defaults::kSecurityLevel);
    // The time left goes in twice, in seconds and in minutes: 45 minutes give 2700 here and 45 on
    // the next line.
    lines[17] = std::to_string(settings.minutesLeft * 60);
    lines[18] = std::to_string(settings.minutesLeft);
    lines[19] = settings.ansi ? "GR" : "NG";
    lines[20] = std::to_string(settings.screenLines);
    lines[35] = settings.alias;
    std::string dropfile;
    for (const std::string& line : lines) dropfile += line + "\r\n";
    bbs_->WriteFile("BBS/DOOR.SYS", std::vector<uint8_t>(dropfile.begin(), dropfile.end()));
  }
}

// The machine's device list holds `this`, so the entry has to go before the object does.
DoorCaller::~DoorCaller() {
  platform::host::RemoveClockedDevice(this);
  unsetenv("GANTRY_DRIVE_C");
  platform::host::ResetMachine();
}

// Only queues the step. Its time limit counts from the moment the step before it is done, not from
// this call or from the start of the run.
DoorCaller& DoorCaller::WaitFor(const std::string& text, double seconds) {
  steps_.push_back(Step{Step::Kind::kWaitFor, text, seconds});
  return *this;
}

DoorCaller& DoorCaller::Type(const std::string& text) {
  steps_.push_back(Step{Step::Kind::kType, text});
  return *this;
}

// The table is searched first, so a code listed there goes out as its sequence. Any other code
// from 0 to 255 is sent as that one byte; a code outside that range fails the test and adds no
// step.
DoorCaller& DoorCaller::Key(int key) {
  for (const KeySequence& k : kKeySequences)
    if (k.key == key) return Type(k.sequence);
  if (key < 0 || key > 255) {
    ADD_FAILURE() << "the caller's terminal has no sequence for key " << key;
    return *this;
  }
  return Type(std::string(1, static_cast<char>(key)));
}

DoorCaller& DoorCaller::Pause(double seconds) {
  steps_.push_back(Step{Step::Kind::kPause, "", seconds});
  return *this;
}

DoorCaller& DoorCaller::AnswerCursorRequest(double seconds) {
  steps_.push_back(Step{Step::Kind::kAnswerCursorRequest, "", seconds});
  return *this;
}

DoorCaller& DoorCaller::HangUp() {
  steps_.push_back(Step{Step::Kind::kHangUp});
  return *this;
}

DoorCaller& DoorCaller::SysopTypes(const std::string& text) {
  steps_.push_back(Step{Step::Kind::kSysopKeys, text});
  return *this;
}

// An extended code becomes two bytes, 0 and the code less `kKeyExtended`. The string is built from
// a character list because a C string would end at the 0.
DoorCaller& DoorCaller::SysopKey(int key) {
  if (key >= kKeyExtended && key < kKeyExtended + 256)
    return SysopTypes(std::string{'\0', static_cast<char>(key - kKeyExtended)});
  if (key < 0 || key > 255) {
    ADD_FAILURE() << "the local keyboard has no key " << key;
    return *this;
  }
  return SysopTypes(std::string(1, static_cast<char>(key)));
}

DoorCaller& DoorCaller::SysopAlt(char letter) {
  // The BIOS scan codes of the letter keys, A to Z.
  static const uint8_t kScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  // `toupper` is undefined for negative values, which a plain char above 127 can have, hence the
  // cast. Either case works: 'c' becomes 'C', index 2, scan code 0x2E.
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  if (upper < 'A' || upper > 'Z') {
    ADD_FAILURE() << "Alt goes with a letter, not '" << letter << "'";
    return *this;
  }
  return SysopTypes(std::string{'\0', static_cast<char>(kScanCodes[upper - 'A'])});
}

DoorCaller& DoorCaller::WaitForLocal(const std::string& text, double seconds) {
  steps_.push_back(Step{Step::Kind::kWaitForLocal, text, seconds});
  return *this;
}

DoorCaller& DoorCaller::Do(std::function<void()> action) {
  Step step{Step::Kind::kDo};
  step.action = std::move(action);
  steps_.push_back(std::move(step));
  return *this;
}

bool DoorCaller::CallEnded() const { return peer != nullptr && peer->callEnded; }

// For node 1 the arguments are -N1, and with an alias also the DOOR.SYS, which `SetUp` writes
// under the same condition.
int DoorCaller::Run() {
  std::vector<std::string> args = {"-N" + std::to_string(settings_.node)};
  if (!settings_.alias.empty()) args.push_back("-FC:\\BBS\\DOOR.SYS");
  return Run(args);
}

namespace {

// The test process's current directory as it started, before any test
// moved it.
const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path folder = std::filesystem::current_path();
  return folder;
}

// The door's folder as the current directory for one run, unless the test
// has made a folder of its own the current directory.
struct DoorFolder {
  explicit DoorFolder(const std::string& folder) : moved(std::filesystem::current_path() == ProcessFolder()) {
    if (moved) std::filesystem::current_path(folder);
  }
  ~DoorFolder() {
    if (moved) std::filesystem::current_path(ProcessFolder());
  }
  // Whether the constructor changed the directory. Only then does the destructor change it back,
  // so a folder the test chose stays current after the run.
  bool moved;
};

// Taken while the test process is still where it started.
const std::filesystem::path& kProcessFolder = ProcessFolder();

}  // namespace

int DoorCaller::Run(const std::vector<std::string>& args) {
  DoorFolder folder(folder_->dir);
  next_ = 0;
  doorEnded_ = false;
  stepSince_ = platform::host::MachineNanoseconds();
  // Steps at the head of the script that need no output are carried out before the door starts: a
  // leading `HangUp` means it starts without a carrier.
  CarryOut(stepSince_);
  int code = RunKit(ProgramMain, args, {"PCEXPRESS=C:\\BBS"});
  // What the door's last output makes true; the caller does nothing more.
  doorEnded_ = true;
  // The last output has to reach the terminal before the steps are looked at, or a final `WaitFor`
  // for a goodbye text would count as undone.
  TakeOutput();
  CarryOut(platform::host::MachineNanoseconds());
  // After a failure the remaining steps are expected to be undone, so they are not reported a
  // second time.
  if (!failed_ && next_ < steps_.size()) {
    std::ostringstream left;
    for (size_t i = next_; i < steps_.size(); ++i) left << "\n  " << steps_[i].Describe();
    Fail("the door ended (exit code " + std::to_string(code) +
         ") before the caller's script did; left:" + left.str());
  }
  return code;
}

// Tells the machine when the current step next needs a look. A wait gives its deadline, though
// `AdvanceTo` may find it met sooner; typing or a pause gives its end once begun; the other steps
// are due at once. With the script finished or failed there is no further event.
uint64_t DoorCaller::NextEventAt(void* self) {
  DoorCaller& caller = *static_cast<DoorCaller*>(self);
  if (caller.failed_ || caller.next_ >= caller.steps_.size()) return platform::host::kNever;
  const Step& step = caller.steps_[caller.next_];
  switch (step.kind) {
    case Step::Kind::kWaitFor:
    case Step::Kind::kWaitForLocal:
    case Step::Kind::kAnswerCursorRequest:
      return caller.stepSince_ + Nanoseconds(step.seconds);
    case Step::Kind::kType:
    case Step::Kind::kPause:
      return step.begun ? step.until : caller.stepSince_;
    case Step::Kind::kHangUp:
    case Step::Kind::kSysopKeys:
    case Step::Kind::kDo:
      return caller.stepSince_;
  }
  return platform::host::kNever;
}

// Output is taken in first, so a wait sees text that arrived at this very moment before its
// deadline is judged.
void DoorCaller::AdvanceTo(void* self, uint64_t when) {
  DoorCaller& caller = *static_cast<DoorCaller*>(self);
  caller.TakeOutput();
  caller.CarryOut(when);
}

// Clearing `sent` makes each byte count once. `received_` keeps the raw bytes, while the terminal
// interprets them and keeps its own text without sequences.
void DoorCaller::TakeOutput() {
  if (peer == nullptr || peer->sent.empty()) return;
  std::string bytes(peer->sent.begin(), peer->sent.end());
  peer->sent.clear();
  received_ += bytes;
  terminal_.Feed(bytes);
}

// Carries out as many steps as are done at `now`, each starting its time when the one before it
// ends. A step that is not done, or that fails, leaves `next_` on itself, which `Fail` uses for
// the step number.
void DoorCaller::CarryOut(uint64_t now) {
  while (!failed_ && next_ < steps_.size() && Perform(steps_[next_], now)) {
    ++next_;
    stepSince_ = now;
  }
}

// Whether the step is done at `now`.
bool DoorCaller::Perform(Step& step, uint64_t now) {
  using Kind = Step::Kind;
  // With the door gone, only text it has already printed can complete a step. Everything else
  // stays undone and appears in the list `Run` reports.
  if (doorEnded_ && step.kind != Kind::kWaitFor) return false;
  switch (step.kind) {
    case Kind::kWaitFor: {
      // The search starts behind the last match, so a prompt printed once cannot satisfy two
      // waits. If "Name: Name:" has been printed, the first wait for "Name:" ends at 5 and the
      // second at 11.
      size_t at = terminal_.Printed().find(step.text, matchedUpTo_);
      if (at != std::string::npos) {
        matchedUpTo_ = at + step.text.size();
        return true;
      }
      // Checked after the search, so text that arrives exactly at the deadline still counts. Once
      // the door has ended, `Run` reports the step instead.
      if (!doorEnded_ && now >= stepSince_ + Nanoseconds(step.seconds))
        Fail("the caller waited " + std::to_string(static_cast<int>(step.seconds)) + " s for \"" +
             Shown(step.text) + "\" in vain");
      return false;
    }
    case Kind::kType:
      // All characters are queued in one go with their arrival times, and `begun` keeps later
      // calls from queueing them again. "abc" begun at t arrives at t, t + 1 ms and t + 2 ms, and
      // the step is done at t + 2 ms.
      if (!step.begun) {
        step.begun = true;
        // Done once the last character is there for the door to take.
        uint64_t at = now;
        for (char ch : step.text) {
          peer->incoming.push_back(platform::host::IncomingByte{static_cast<uint8_t>(ch), false, at});
          step.until = at;
          at += kTypingInterval;
        }
        if (step.text.empty()) step.until = now;
      }
      return now >= step.until;
    case Kind::kPause:
      if (!step.begun) {
        step.begun = true;
        step.until = now + Nanoseconds(step.seconds);
      }
      return now >= step.until;
    case Kind::kAnswerCursorRequest:
      if (terminal_.CursorRequests() > 0) {
        // The answer is typed at once; the next step does not wait for it.
        uint64_t at = now;
        // The loop's range is evaluated once, so exactly one request is taken, the oldest.
        for (char ch : terminal_.TakeCursorRequest()) {
          peer->incoming.push_back(platform::host::IncomingByte{static_cast<uint8_t>(ch), false, at});
          at += kTypingInterval;
        }
        return true;
      }
      if (now >= stepSince_ + Nanoseconds(step.seconds))
        Fail("the caller waited " + std::to_string(static_cast<int>(step.seconds)) +
             " s for a cursor position request in vain");
      return false;
    case Kind::kHangUp:
      platform::host::PeerSetLine(peer, platform::host::ModemLine::Dcd, false);
      return true;
    case Kind::kSysopKeys:
      platform::host::PushKeys(std::vector<uint8_t>(step.text.begin(), step.text.end()));
      return true;
    case Kind::kWaitForLocal: {
      // Looks at the screen as it stands and remembers no match, unlike `WaitFor`: text already
      // there succeeds at once, and again for a second wait. The text must lie within one row.
      for (const std::string& row : ScreenRows())
        if (row.find(step.text) != std::string::npos) return true;
      if (now >= stepSince_ + Nanoseconds(step.seconds))
        Fail("the sysop waited " + std::to_string(static_cast<int>(step.seconds)) + " s for \"" +
             Shown(step.text) + "\" on the local screen in vain");
      return false;
    }
    case Kind::kDo:
      // Runs in the middle of the door's run. The action must not add steps to this caller, since
      // growing `steps_` can move the step whose function is running.
      step.action();
      return true;
  }
  return true;
}

void DoorCaller::Fail(const std::string& what) {
  // Set first, as it stops both `CarryOut` and `NextEventAt`: the script takes no further step
  // while the door winds up.
  failed_ = true;
  char when[32];
  std::snprintf(when, sizeof when, "%.1f", SecondsSinceStart());
  ADD_FAILURE() << "step " << next_ + 1 << " of the caller's script, " << when << " s into the call: " << what
                << "\nthe caller's terminal shows:\n"
                << terminal_.Dump();
  // The caller gives up, so the door ends.
  platform::host::PeerSetLine(peer, platform::host::ModemLine::Dcd, false);
}

std::vector<std::string> DoorCaller::LocalScreen() const { return ScreenRows(); }

// Machine time, not the time the test takes, counted from the end of the machine's set-up in
// `SetUp`.
double DoorCaller::SecondsSinceStart() const {
  return static_cast<double>(platform::host::MachineNanoseconds() - start_) / kNanosecondsPerSecond;
}

// Read from the board at each call, so it shows what the door has written, while `node_` keeps the
// record as it was at the start.
std::vector<uint8_t> DoorCaller::NodeRecordFile() const {
  return bbs_->ReadFile("BBS/PCEDOOR.DA" + std::to_string(settings_.node));
}
