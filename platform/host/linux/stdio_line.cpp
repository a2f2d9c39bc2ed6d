// The `stdio` line: the descriptors the BBS gave the program as its standard
// input and output carry the caller. A pty or a socket is one file on both
// (one descriptor line); a pair of pipes is two, read from the first and
// written to the second, and the caller is there while both are.
#include "platform/host/devices/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/host/devices/stream_lines.h"

namespace platform {
namespace host {
namespace {

// Descriptors this low are the standard ones; the set-aside copies go above.
constexpr int kFirstSetAsideFd = 10;

struct SetAside {
  int input = -1;
  int output = -1;  // -1: the input's file carries the output too
};
SetAside setAside;

bool SameFile(int a, int b) {
  struct stat first {
  }, second{};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool AnyPortOnStdio() {
  for (const char* prefix : {"GANTRY_COM", "GANTRY_FOSSIL_COM"})
    for (int n = 1; n <= 4; ++n) {
      std::string name = prefix + std::to_string(n);
      const char* value = std::getenv(name.c_str());
      if (value != nullptr && std::strcmp(value, "stdio") == 0) return true;
    }
  return false;
}

void ReopenOnNull(int fd) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return;
  if (null != fd) {
    dup2(null, fd);
    close(null);
  }
}

// Reads from `input`, writes to `output`; carrier while both are open. A
// terminal under the line is raw while the program runs and gets its modes
// back at the end.
class StdioLine final : public LineBackEnd {
 public:
  StdioLine(std::unique_ptr<LineBackEnd> input, std::unique_ptr<LineBackEnd> output, int terminal,
            const termios& saved)
      : input_(std::move(input)), output_(std::move(output)), terminal_(terminal), saved_(saved) {}
  ~StdioLine() override {
    output_.reset();
    input_.reset();
    if (terminal_ >= 0) {
      tcsetattr(terminal_, TCSADRAIN, &saved_);
      close(terminal_);
    }
  }

  bool PeekIncoming(IncomingByte* byte) override { return input_->PeekIncoming(byte); }
  void DropIncoming() override { input_->DropIncoming(); }
  void Outgoing(uint8_t byte) override { Writer().Outgoing(byte); }
  uint8_t ModemInputs() override {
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
  void Service(uint64_t now) override {
    input_->Service(now);
    if (output_) output_->Service(now);
  }

 private:
  LineBackEnd& Writer() { return output_ ? *output_ : *input_; }

  std::unique_ptr<LineBackEnd> input_;
  std::unique_ptr<LineBackEnd> output_;
  int terminal_;
  termios saved_;
  bool polledOutput_ = false;
};

}  // namespace

void SetAsideStandardStreams() {
  if (setAside.input >= 0 || !AnyPortOnStdio()) return;
  bool errorsToCaller = SameFile(2, 0) || SameFile(2, 1);
  setAside.input = fcntl(0, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
  if (!SameFile(0, 1)) setAside.output = fcntl(1, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
  ReopenOnNull(0);
  ReopenOnNull(1);
  if (errorsToCaller) ReopenOnNull(2);
  // The BBS closing the pty's other side sends a hang-up: the program sees
  // it as end of input, a lost carrier, and ends through its exit steps.
  if (isatty(setAside.input)) std::signal(SIGHUP, SIG_IGN);
}

std::unique_ptr<LineBackEnd> OpenStdioLine(std::string* error) {
  if (setAside.input < 0) {
    *error = "standard input and output are not set aside for a line (one port on stdio, set at start)";
    return nullptr;
  }
  SetAside taken = setAside;
  setAside = SetAside{-2, -1};  // used: no second port gets them
  termios saved{};
  int terminal = -1;
  if (isatty(taken.input) && tcgetattr(taken.input, &saved) == 0) {
    terminal = fcntl(taken.input, F_DUPFD_CLOEXEC, kFirstSetAsideFd);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(taken.input, TCSANOW, &raw);
  }
  std::unique_ptr<LineBackEnd> input = UseInheritedDescriptor(taken.input, error);
  std::unique_ptr<LineBackEnd> output;
  if (input && taken.output >= 0) output = UseInheritedDescriptor(taken.output, error);
  if (!input || (taken.output >= 0 && !output)) {
    if (terminal >= 0) close(terminal);
    return nullptr;
  }
  return std::make_unique<StdioLine>(std::move(input), std::move(output), terminal, saved);
}

}  // namespace host
}  // namespace platform
