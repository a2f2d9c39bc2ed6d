// SIGHUP, SIGINT and SIGTERM sent to DROPSHIM at start-up, during the ANSI
// probe and during the write-back, each run its own process for a caller on
// line (COM1 over a loopback connection to a caller of the test's own). A
// signal ends the run through its exit steps: SIGHUP as a lost caller ("No
// carrier...", 99), the others with 255; the node files are written back
// and no dropfile is left, neither the half-written one nor an old one. One
// that comes once the exit steps run ends nothing: the write-back goes on
// to its end, once, and the run keeps its exit code.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_files.h"
#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/program_run.h"

namespace {

using records::RecordBytes;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether process `pid` has its own handler for `signalNumber` yet (the
// SigCgt mask of /proc/<pid>/status): before that, a signal would end it
// the default way, whatever the program does about it later.
bool Catches(pid_t pid, int signalNumber) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigCgt:", 0) != 0) continue;
    unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
    return (mask >> (signalNumber - 1)) & 1;
  }
  return false;
}
bool AwaitHandlers(pid_t pid) {
  for (int i = 0; i < 2000; ++i) {
    if (Catches(pid, SIGHUP) && Catches(pid, SIGINT) && Catches(pid, SIGTERM)) return true;
    SleepMs(1);
  }
  return false;
}

// A caller who stays silent: takes what the program sends and calls
// `onBytes` once `count` bytes have come.
class SilentCaller {
 public:
  SilentCaller(size_t count, std::function<void()> onBytes) : count_(count), onBytes_(std::move(onBytes)) {
    line_.Answer([this](int line) { Serve(line); });
  }
  std::string Setting() const { return "GANTRY_COM1=" + line_.Setting(); }

 private:
  void Serve(int line) {
    size_t received = 0;
    char buffer[256];
    while (Readable(line, 20000)) {
      ssize_t n = recv(line, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      bool reached = received < count_ && received + static_cast<size_t>(n) >= count_;
      received += static_cast<size_t>(n);
      if (reached && onBytes_) onBytes_();
    }
    close(line);
  }
  size_t count_;
  std::function<void()> onBytes_;
  LoopbackCaller line_;  // last: it ends its thread before the members the script uses go
};

// Another program holding a node file open against everyone else, until
// Release.
class FileHold {
 public:
  bool Take(const std::string& path) {
    return platform::DosOpen(path.c_str(), static_cast<uint16_t>(path.size()),
                             platform::kAccessReadWrite | platform::kShareDenyAll, &handle_) == 0 &&
           (held_ = true);
  }
  void Release() {
    if (held_) platform::DosClose(handle_);
    held_ = false;
  }
  ~FileHold() { Release(); }

 private:
  platform::FileHandle handle_ = 0;
  bool held_ = false;
};

// The opens of one file from the moment of Watch on: each attempt of the
// program to open a file that another holds is an open of its own, so the
// test can follow the program's retries without guessing at their timing.
class OpenWatch {
 public:
  bool Watch(const std::string& path) {
    fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    return fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
  }
  // Forgets the opens so far.
  void Drain() {
    char events[4096];
    while (read(fd_, events, sizeof events) > 0) {
    }
  }
  // Waits (at most `ms`) for the next open; false when none came.
  bool AwaitOpen(int ms) {
    pollfd ready{fd_, POLLIN, 0};
    if (poll(&ready, 1, ms) != 1) return false;
    Drain();
    return true;
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

enum class When { StartUp, Probe, WriteBack };

struct Case {
  int signalNumber;
  When when;
};

struct Outcome {
  ProgramRun run;
  bool signalled = false;            // the test got to send it where it meant to
  std::vector<std::string> doorSys;  // its lines; empty when there is none
  bool oldDoorSysLeft = false;
  bool recordWrittenBack = false;  // cut to its 1704 bytes
  bool recordUntouched = false;
  bool configWrittenBack = false;
};

bool DoorSysComplete(const fixtures::TempBbs& door) {
  std::vector<uint8_t> bytes = door.ReadFile("DOOR.SYS");
  size_t lineEnds = 0;
  for (size_t i = 1; i < bytes.size(); ++i) lineEnds += bytes[i - 1] == '\r' && bytes[i] == '\n';
  return lineEnds == 52;
}

Outcome RunWithSignal(const Case& c) {
  fixtures::TempBbs bbs, door;
  fixtures::RemoteNodeFiles node;
  EXPECT_TRUE(fixtures::WriteRemoteNode(bbs, 2, 1, true, &node));
  const std::vector<uint8_t> old = {'o', 'l', 'd', '\r', '\n'};
  door.WriteFile("DOOR.SYS", old);

  Outcome outcome;
  // The caller's thread may reach the probe before the run has named the
  // program's process: it waits for the name, and never signals without one
  // (kill with -1 would signal every process of the user).
  std::atomic<pid_t> program{-1};
  auto signalProgram = [&] {
    for (int i = 0; i < 5000 && program.load() <= 0; ++i) SleepMs(1);
    pid_t pid = program.load();
    return pid > 0 && kill(pid, c.signalNumber) == 0;
  };
  FileHold hold;
  OpenWatch opens;
  // At start-up: while the program retries the configuration, which another
  // program holds, after it has read the node record.
  if (c.when == When::StartUp) {
    hold.Take(bbs.Path(fixtures::NodeConfigName(2)));
    EXPECT_TRUE(opens.Watch(bbs.Path(fixtures::NodeConfigName(2))));
  }
  std::function<void()> atProbe = [&] {
    if (c.when == When::Probe) {
      outcome.signalled = signalProgram();
      return;
    }
    if (c.when != When::WriteBack) return;
    // The node files were read long ago; the write-back will find the
    // record held and retry it, a timer tick apart, for about a second.
    // The signal comes once the exit steps run: DOOR.SYS is complete and the
    // write-back has tried the record.
    hold.Take(bbs.Path(fixtures::NodeRecordName(2)));
    bool watching = opens.Watch(bbs.Path(fixtures::NodeRecordName(2)));
    for (int i = 0; i < 20000 && !DoorSysComplete(door); ++i) SleepMs(1);
    opens.Drain();
    bool writingBack = DoorSysComplete(door) && opens.AwaitOpen(20000);
    outcome.signalled = watching && writingBack && signalProgram();
    // Let go within the retries, which the signal must not cut short: once
    // the program has tried the record again after the signal.
    opens.Drain();
    opens.AwaitOpen(20000);
    hold.Release();
  };
  SilentCaller caller(2, atProbe);
  outcome.run = RunBuiltProgramWhile(
      "dropshim", {"-N2"}, {"PCEXPRESS=" + bbs.dir, caller.Setting()}, door.dir, [&](pid_t pid) {
        program = pid;
        if (c.when != When::StartUp) return;
        // A program that never catches them gets them all the same.
        AwaitHandlers(pid);
        // Its first attempt failed: it is in its retries.
        outcome.signalled = opens.AwaitOpen(20000) && kill(pid, c.signalNumber) == 0;
      });
  hold.Release();
  std::vector<uint8_t> doorSys = door.ReadFile("DOOR.SYS");
  outcome.oldDoorSysLeft = doorSys == old;
  if (door.Exists("DOOR.SYS") && !outcome.oldDoorSysLeft) outcome.doorSys = fixtures::DropfileLines(doorSys);
  std::vector<uint8_t> recordAfter = bbs.ReadFile(fixtures::NodeRecordName(2));
  outcome.recordWrittenBack = recordAfter == node.record.bytes;
  outcome.recordUntouched = recordAfter == node.recordFile;
  outcome.configWrittenBack = bbs.ReadFile(fixtures::NodeConfigName(2)) == node.config.bytes;
  return outcome;
}

TEST(EndSignals, EachSignalEndsTheRunThroughItsExitSteps) {
  std::vector<Case> cases;
  for (When when : {When::StartUp, When::Probe, When::WriteBack})
    for (int signalNumber : {SIGHUP, SIGINT, SIGTERM}) cases.push_back({signalNumber, when});
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < cases.size(); ++i)
    runs.emplace_back([&, i] { outcomes[i] = RunWithSignal(cases[i]); });
  for (std::thread& run : runs) run.join();

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    static const char* const kWhen[] = {"at start-up", "during the probe", "during the write-back"};
    SCOPED_TRACE(std::string(strsignal(c.signalNumber)) + " " + kWhen[static_cast<int>(c.when)] +
                 "; output: " + o.run.output);
    EXPECT_TRUE(o.signalled);
    bool hangup = c.signalNumber == SIGHUP;
    if (c.when == When::WriteBack) {
      // The run was done: it ends as it would have, its files complete.
      EXPECT_EQ(o.run.exitCode, 0);
      EXPECT_EQ(o.doorSys.size(), 52u);
      EXPECT_TRUE(o.recordWrittenBack);
      EXPECT_TRUE(o.configWrittenBack);
      continue;
    }
    EXPECT_EQ(o.run.exitCode, hangup ? 99 : 255);
    EXPECT_EQ(o.run.output.find("No carrier...") != std::string::npos, hangup);
    EXPECT_TRUE(o.doorSys.empty()) << "a DOOR.SYS of " << o.doorSys.size() << " lines";
    EXPECT_FALSE(o.oldDoorSysLeft);
    EXPECT_TRUE(o.recordWrittenBack);
    // At start-up the configuration was never read, so never written.
    EXPECT_TRUE(o.configWrittenBack);
  }
}

}  // namespace
