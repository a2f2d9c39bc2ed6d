// The `stdio` line: the descriptors the BBS gave the program as its standard
// input and output carry the caller. A pty or a socket is one file on both
// (one descriptor line); a pair of pipes is two, read from the first and
// written to the second, and the caller is there while both are.
#include "platform/host/devices/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/host/devices/stream_lines.h"
#include "platform/host/end_signals.h"

namespace platform {
namespace host {
namespace {

// Descriptors this low are the standard ones; the set-aside copies go above.
constexpr int kFirstSetAsideFd = 10;

struct SetAside {
  int input = -1;
  int output = -1;    // -1: the input's file carries the output too
  int terminal = -1;  // a terminal under the input: a copy kept to give its modes back
  termios saved{};    // its modes as the program found them
};
SetAside setAside;

// A terminal the line never took (its port was left out) still gets its
// modes back when the program ends.
void GiveBackUntakenTerminal() {
  if (setAside.terminal < 0) return;
  tcsetattr(setAside.terminal, TCSANOW, &setAside.saved);
  close(setAside.terminal);
  setAside.terminal = -1;
}

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void ReopenOnNull(int fd) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  if (null != fd) {
    dup2(null, fd);
    close(null);
  }
}

// Reads from `input`, writes to `output`; carrier while both are open and
// no hang-up signal has come. A terminal under the line is raw while the
// program runs and gets its modes back at the end.
class StdioLine final : public LineBackEnd {
 public:
  StdioLine(std::unique_ptr<LineBackEnd> input, std::unique_ptr<LineBackEnd> output, int terminal,
            const termios& saved)
      : input_(std::move(input)), output_(std::move(output)), terminal_(terminal), saved_(saved) {}
  ~StdioLine() override {
    output_.reset();
    input_.reset();
    if (terminal_ >= 0) {
      // After a hang-up nobody may read what is still queued: waiting for
      // it to drain could last for ever.
      tcsetattr(terminal_, hungUp_ ? TCSANOW : TCSADRAIN, &saved_);
      close(terminal_);
    }
  }

  bool PeekIncoming(IncomingByte* byte) override { return !HungUp() && input_->PeekIncoming(byte); }
  void DropIncoming() override { input_->DropIncoming(); }
  // The room is the output's, so a caller's side that reads slowly holds
  // the port as on any line; once the caller has gone everything is taken
  // (and goes nowhere).
  void Outgoing(uint8_t byte) override {
    if (!HungUp()) Writer().Outgoing(byte);
  }
  size_t OutgoingRoom() override { return HungUp() ? SIZE_MAX : Writer().OutgoingRoom(); }
  size_t OutgoingBlock(const uint8_t* bytes, size_t count) override {
    return HungUp() ? count : Writer().OutgoingBlock(bytes, count);
  }
  uint8_t ModemInputs() override {
    if (HungUp()) return 0;
    return output_ ? static_cast<uint8_t>(input_->ModemInputs() & output_->ModemInputs())
                   : input_->ModemInputs();
  }
  void SetModemOutputs(bool, bool) override {}

  // The input's descriptor is the one waits watch; the output is written at
  // every service, so a wait slice later at most.
  int PollDescriptor(short* events) override {
    polledOutput_ = false;
    int fd = input_->PollDescriptor(events);
    if (fd < 0 && output_) {
      polledOutput_ = true;
      fd = output_->PollDescriptor(events);
    }
    return fd;
  }
  void Polled(short revents, uint64_t now) override {
    (polledOutput_ ? *output_ : *input_).Polled(revents, now);
  }
  void SendQueued() override { Writer().SendQueued(); }
  void Service(uint64_t now) override {
    HungUp();
    input_->Service(now);
    if (output_) output_->Service(now);
  }

 private:
  LineBackEnd& Writer() { return output_ ? *output_ : *input_; }

  // A BBS tells a door on its standard streams that the caller hung up by
  // a hang-up signal, and may keep its side of a pty open until the door
  // has ended: from the signal on the caller is gone, whatever the
  // descriptors say, and what was not sent yet never will be.
  bool HungUp() {
    if (!hungUp_ && HangupSignalled()) {
      hungUp_ = true;
      input_->Abandon();
      if (output_) output_->Abandon();
    }
    return hungUp_;
  }

  std::unique_ptr<LineBackEnd> input_;
  std::unique_ptr<LineBackEnd> output_;
  int terminal_;
  termios saved_;
  bool polledOutput_ = false;
  bool hungUp_ = false;
};

}  // namespace

void SetAsideStandardStreams(int argc, char** argv) {
  if (setAside.input >= 0 || !StdioLineWanted(argc, argv)) return;
  // Raw at once: keys the caller types while the program starts are then
  // neither echoed by the terminal nor held back for a whole line.
  if (isatty(0) && tcgetattr(0, &setAside.saved) == 0) {
    termios raw = setAside.saved;
    cfmakeraw(&raw);
    tcsetattr(0, TCSANOW, &raw);
    setAside.terminal = fcntl(0, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
    std::atexit(GiveBackUntakenTerminal);
  }
  bool errorsToCaller = SameFile(2, 0) || SameFile(2, 1);
  setAside.input = fcntl(0, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
  if (!SameFile(0, 1)) setAside.output = fcntl(1, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
  ReopenOnNull(0);
  ReopenOnNull(1);
  if (errorsToCaller) ReopenOnNull(2);
}

std::unique_ptr<LineBackEnd> OpenStdioLine(std::string* error) {
  if (setAside.input < 0) {
    *error = "standard input and output are not set aside for a line (one port on stdio, set at start)";
    return nullptr;
  }
  SetAside taken = setAside;
  setAside = SetAside{-2, -1};  // used: no second port gets them, and the line gives the modes back
  std::unique_ptr<LineBackEnd> input = UseInheritedDescriptor(taken.input, error);
  std::unique_ptr<LineBackEnd> output;
  if (input && taken.output >= 0) output = UseInheritedDescriptor(taken.output, error);
  if (!input || (taken.output >= 0 && !output)) {
    setAside.terminal = taken.terminal;
    setAside.saved = taken.saved;
    return nullptr;
  }
  return std::make_unique<StdioLine>(std::move(input), std::move(output), taken.terminal, taken.saved);
}

}  // namespace host
}  // namespace platform
