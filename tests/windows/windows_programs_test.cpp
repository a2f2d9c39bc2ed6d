// The Windows programs under Wine. A door NAME.EXE is started as a Windows
// BBS starts it: TESTBBS.EXE takes the caller's TCP connection, makes the
// socket inheritable, writes DOOR32.SYS with its handle (comm type 2) and
// starts the door with inherited handles; a caller on the loopback plays the
// example doors' scripts, and gets the BBS back when the door has ended. The
// converters run on the example BBS beside the Linux programs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/fixtures.h"
#include "support/loopback_caller.h"
#include "support/process_start.h"
#include "support/zip_entries.h"

namespace {

const std::string kWindowsDir = GANTRY_WINDOWS_DIR;

// A host path as Wine's drive Z: shows it.
std::string WinePath(const std::string& path) {
  std::string windows = "Z:" + std::filesystem::absolute(path).string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::vector<std::string> WineEnvironment(const std::vector<std::string>& more = {}) {
  std::vector<std::string> env = {"WINEPREFIX=" GANTRY_WINE_PREFIX, "WINEDEBUG=-all",
                                  "WINEDLLOVERRIDES=mscoree,mshtml=", "PATH=/usr/bin:/bin",
                                  "GANTRY_SCREEN=none"};
  env.insert(env.end(), more.begin(), more.end());
  return env;
}

StartedProgram StartUnderWine(const std::string& exe, const std::vector<std::string>& args,
                              const std::string& dir, const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = {WinePath(kWindowsDir + "/" + exe)};
  all.insert(all.end(), args.begin(), args.end());
  return StartProgramAt(GANTRY_WINE64, all, WineEnvironment(env), dir, ProgramStreams{});
}

// The caller's end of the call: connects to the BBS once it has written
// the port it listens on into the node folder (Wine and the BBS may take a
// few seconds to start), reads with a deadline and types.
class Caller {
 public:
  explicit Caller(const fixtures::TempBbs& node) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string portLine;
    while (portLine.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::vector<uint8_t> bytes = node.ReadFile("TESTBBS.PRT");
      portLine.assign(bytes.begin(), bytes.end());
    }
    if (portLine.find('\n') == std::string::npos) return;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(std::atoi(portLine.c_str())));
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0)
      fd_ = fd;
    else
      close(fd);
  }
  ~Caller() { HangUp(); }
  bool Connected() const { return fd_ >= 0; }
  // Reads until `wanted` has come (true) or 20 seconds have passed or the
  // line has closed (false).
  bool WaitFor(const std::string& wanted) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received.find(wanted, searchedTo_) == std::string::npos) {
      if (fd_ < 0 || std::chrono::steady_clock::now() >= deadline || !Readable(fd_, 50)) {
        if (fd_ < 0 || std::chrono::steady_clock::now() >= deadline) return false;
        continue;
      }
      char buffer[512];
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return false;
      received.append(buffer, static_cast<size_t>(n));
    }
    searchedTo_ = received.find(wanted, searchedTo_) + wanted.size();
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(send(fd_, keys.data(), keys.size(), MSG_NOSIGNAL), static_cast<ssize_t>(keys.size()));
  }
  void HangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  std::string received;

 private:
  int fd_ = -1;
  size_t searchedTo_ = 0;
};

constexpr char kUser[] = "Grace Hopper";
constexpr char kAlias[] = "Amazing";

class WindowsDoorTest : public ::testing::Test {
 protected:
  // TESTBBS on a free port, for `door` with `arguments`, from the node folder.
  StartedProgram StartBbs(const std::string& door, const std::vector<std::string>& arguments = {},
                          const std::vector<std::string>& env = {}) {
    std::filesystem::remove(node.Path("TESTBBS.PRT"));  // an earlier BBS's port
    std::vector<std::string> args = {"0", WinePath(node.dir), kUser, kAlias,
                                     WinePath(kWindowsDir + "/" + door)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return StartUnderWine("TESTBBS.EXE", args, node.dir, env);
  }
  std::string BackAtTheBbs(int code) {
    return "Back at the BBS: the door ended with " + std::to_string(code) + ".";
  }

  fixtures::TempBbs node;
};

TEST_F(WindowsDoorTest, TheTemplateDoorGreetsTheDropfilesUserTakesAKeyAndLeavesTheCallerWithTheBbs) {
  StartedProgram bbs = StartBbs("MYDOOR.EXE");
  Caller caller(node);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.received;
  EXPECT_EQ(caller.received.rfind("\xFF\xFB\x01", 0), 0u) << "a telnet line: ECHO offered first";
  EXPECT_NE(caller.received.find(std::string("Hello, \x1b[0;1;37m") + kUser), std::string::npos)
      << caller.received;
  caller.Type("x");
  EXPECT_TRUE(caller.WaitFor("thank you.")) << caller.received;
  EXPECT_TRUE(caller.WaitFor("Goodbye.")) << caller.received;
  EXPECT_TRUE(caller.WaitFor(BackAtTheBbs(0))) << caller.received;
  EXPECT_EQ(WaitForProgram(bbs), 0);
  EXPECT_EQ(node.ReadFile("DOOR32.SYS").front(), '2') << "the dropfile stays as the BBS wrote it";
}

TEST_F(WindowsDoorTest, TheOneLinerTakesAHotKeyAndALineAndStoresTheLineInItsFile) {
  StartedProgram bbs = StartBbs("ONELINER.EXE");
  Caller caller(node);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.WaitFor("Nobody has written on the wall yet.")) << caller.received;
  ASSERT_TRUE(caller.WaitFor("Add a one-liner? [Y/N]")) << caller.received;
  caller.Type("y");
  ASSERT_TRUE(caller.WaitFor("> ")) << caller.received;
  caller.Type("Hello from Wine\r");
  EXPECT_TRUE(caller.WaitFor("On the wall: ")) << caller.received;
  EXPECT_TRUE(caller.WaitFor("Hello from Wine")) << caller.received;
  EXPECT_TRUE(caller.WaitFor("Goodbye!")) << caller.received;
  EXPECT_TRUE(caller.WaitFor(BackAtTheBbs(0))) << caller.received;
  EXPECT_EQ(WaitForProgram(bbs), 0);
  std::vector<uint8_t> wall = node.ReadFile("ONELINER.DAT");
  std::string text(wall.begin(), wall.end());
  EXPECT_NE(text.find("Hello from Wine"), std::string::npos);
  EXPECT_NE(text.find(kAlias), std::string::npos) << "the author is the dropfile's alias";
}

// A file another program holds, sharing it with no one, is refused by
// Windows' share modes as SHARE refuses it on DOS: the door retries, finds
// the wall busy and says so, and writes nothing into it.
TEST_F(WindowsDoorTest, AWallAnotherProgramHoldsIsBusy) {
  StartedProgram bbs = StartBbs("ONELINER.EXE", {}, {"TESTBBS_HOLD=" + WinePath(node.Path("ONELINER.DAT"))});
  Caller caller(node);
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.WaitFor("The wall is busy just now.")) << caller.received;
  ASSERT_TRUE(caller.WaitFor("Add a one-liner? [Y/N]")) << caller.received;
  caller.Type("y");
  ASSERT_TRUE(caller.WaitFor("> ")) << caller.received;
  caller.Type("Not for the wall\r");
  EXPECT_TRUE(caller.WaitFor("your line was not added.")) << caller.received;
  EXPECT_TRUE(caller.WaitFor(BackAtTheBbs(0))) << caller.received;
  EXPECT_EQ(WaitForProgram(bbs), 0);
  EXPECT_TRUE(node.ReadFile("ONELINER.DAT").empty()) << "the held file stays as its holder left it";
}

// The exit codes a batch file tests, as the BBS gets them.
TEST_F(WindowsDoorTest, ExitCodes) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    bool hangUpAtThePrompt;
    int code;
  };
  const Case kCases[] = {
      {"a malformed argument", {"-N12"}, false, 2},
      {"the caller hangs up", {}, true, 99},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    StartedProgram bbs = StartBbs("MYDOOR.EXE", c.arguments);
    Caller caller(node);
    ASSERT_TRUE(caller.Connected());
    if (c.hangUpAtThePrompt) {
      ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.received;
      caller.HangUp();
    } else {
      EXPECT_TRUE(caller.WaitFor(BackAtTheBbs(c.code))) << caller.received;
    }
    EXPECT_EQ(WaitForProgram(bbs), c.code);
  }
}

// DROPSHIM.EXE and DROPINFO.EXE on the example BBS write the dropfiles the
// Linux programs write from the same node files, on the same clock; only
// DOOR.SYS line 33, the home directory as each was given it, differs.
TEST(WindowsConverterTest, OnTheExampleBbsTheyWriteWhatTheLinuxProgramsWrite) {
  fixtures::TempBbs work;
  std::filesystem::copy(GANTRY_SOURCE_DIR "/examples/bbs", work.Path("linux"));
  std::filesystem::copy(GANTRY_SOURCE_DIR "/examples/bbs", work.Path("windows"));
  const std::string clock = "GANTRY_CLOCK=2027-01-02 15:04:05";
  struct Converter {
    const char* linux;
    const char* windows;
    const char* dropfile;
  };
  for (const Converter& c : {Converter{"dropshim", "DROPSHIM.EXE", "DOOR.SYS"},
                             Converter{"dropinfo", "DROPINFO.EXE", "DORINFO.DEF"}}) {
    SCOPED_TRACE(c.windows);
    StartedProgram linux = StartBuiltProgram(
        c.linux, {"-N1"}, {"PCEXPRESS=" + work.Path("linux") + "/", clock, "GANTRY_SCREEN=none"},
        work.Path("linux"), ProgramStreams{});
    EXPECT_EQ(WaitForProgram(linux), 0);
    StartedProgram windows = StartUnderWine(c.windows, {"-N1"}, work.Path("windows"),
                                            {"PCEXPRESS=" + WinePath(work.Path("windows")) + "\\", clock});
    EXPECT_EQ(WaitForProgram(windows), 0);
    std::vector<uint8_t> fromLinux = work.ReadFile(std::string("linux/") + c.dropfile);
    std::vector<uint8_t> fromWindows = work.ReadFile(std::string("windows/") + c.dropfile);
    ASSERT_FALSE(fromWindows.empty());
    auto lines = [](const std::vector<uint8_t>& bytes) {
      std::vector<std::string> result(1);
      for (uint8_t b : bytes) {
        result.back() += static_cast<char>(b);
        if (b == '\n') result.emplace_back();
      }
      return result;
    };
    std::vector<std::string> linuxLines = lines(fromLinux), windowsLines = lines(fromWindows);
    ASSERT_EQ(linuxLines.size(), windowsLines.size());
    for (size_t i = 0; i < linuxLines.size(); ++i) {
      if (std::string(c.dropfile) == "DOOR.SYS" && i == 32) {
        EXPECT_EQ(windowsLines[i], WinePath(work.Path("windows")) + "\\\r\n");
        continue;
      }
      EXPECT_EQ(windowsLines[i], linuxLines[i]) << "line " << i + 1;
    }
    // The node files are written back on Windows as on Linux.
    EXPECT_EQ(work.ReadFile("windows/PCEDOOR.DA1"), work.ReadFile("linux/PCEDOOR.DA1"));
  }
}

// The sysop's archive: both programs as built, and README.TXT with Windows
// line ends.
TEST(WindowsRelease, ArchiveHoldsBothProgramsAndTheSysopsReadme) {
  auto bytesOf = [](const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
      for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
      std::fclose(file);
    }
    return bytes;
  };
  std::map<std::string, uint32_t> entries = ZipEntries(bytesOf(kWindowsDir + "/DROPW262.ZIP"));
  ASSERT_EQ(entries.size(), 3u);
  for (const char* program : {"DROPSHIM.EXE", "DROPINFO.EXE"}) {
    ASSERT_EQ(entries.count(program), 1u) << program;
    EXPECT_EQ(entries[program], bytesOf(kWindowsDir + "/" + program).size()) << program;
  }
  std::vector<uint8_t> readme = bytesOf(GANTRY_SOURCE_DIR "/platform/host/windows/release/README.TXT");
  size_t lines = 0;
  for (uint8_t b : readme) lines += b == '\n';
  ASSERT_GT(lines, 0u);
  EXPECT_EQ(entries["README.TXT"], readme.size() + lines) << "each line ended by CR LF";
}

}  // namespace
