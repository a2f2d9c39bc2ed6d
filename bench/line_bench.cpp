// Benchmark: a door on today's lines against plain C programs on the same
// loopback TCP connections, in one run. The door (bench/echo_door.cpp) is
// started from a DOOR32.SYS that hands it the socket (comm type 2, a telnet
// line), as a BBS starts it; the plain programs are a byte echo loop and a
// write loop in a child process each.
//
//   key round trip   1000 keys, one at a time: median and 99th percentile
//   200 KB screen    from the request to the last byte, best of 20
//   idle sessions    50 doors waiting for a key at once: processor time per
//                    session per minute, and resident memory per session
//
// Usage: line_bench DOOR [IDLE_SECONDS [EARLIER_DOOR]]  (DOOR: the built
// echo door; the idle sessions are measured for IDLE_SECONDS, default 30,
// none for 0; EARLIER_DOOR, the same door built from an earlier revision,
// is measured beside it in the same run)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const size_t kScreenBytes = 200 * 1024;
const int kKeys = 1000;
const int kSessions = 50;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// A connected pair of loopback TCP sockets, without Nagle's delay.
bool TcpPair(int* a, int* b) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return false;
  *b = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(*b, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  *a = accept(listener, nullptr, nullptr);
  close(listener);
  int on = 1;
  setsockopt(*a, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(*b, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return *a >= 0;
}

// The plain C side: echoes each byte; for "S" writes the screen, then "!".
void PlainProgram(int fd) {
  std::string screen(kScreenBytes, 'x');
  for (;;) {
    char c;
    if (read(fd, &c, 1) != 1 || c == 'Q') _exit(0);
    if (c == 'S') {
      for (size_t sent = 0; sent < screen.size();) {
        ssize_t n = write(fd, screen.data() + sent, screen.size() - sent);
        if (n <= 0) _exit(1);
        sent += static_cast<size_t>(n);
      }
      c = '!';
    }
    if (write(fd, &c, 1) != 1) _exit(1);
  }
}

std::string folder;

// The door on descriptor 3 of its own process, from a DOOR32.SYS.
pid_t StartDoor(const char* door, int fd, int index) {
  std::string path = folder + "/door32-" + std::to_string(index) + ".sys";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(f, "2\r\n3\r\n38400\r\nBench BBS\r\n1\r\nAda Lovelace\r\nAda\r\n50\r\n60\r\n1\r\n%d\r\n",
               index % 9 + 1);
  std::fclose(f);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 3);
    if (fd != 3) close(fd);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    setenv("GANTRY_SCREEN", "none", 1);
    // The door's own files (its log) go to the benchmark's folder.
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::string arg = "-F" + path;
    execl(door, door, arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

pid_t StartPlain(int fd) {
  pid_t pid = fork();
  if (pid == 0) PlainProgram(fd);
  return pid;
}

// Reads until `marker` has come (or five seconds without a byte); the count read.
size_t ReadUntil(int fd, char marker) {
  char buffer[65536];
  size_t total = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return total;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return total;
    total += static_cast<size_t>(n);
    if (buffer[n - 1] == marker) return total;
  }
}

// Reads what comes within `ms` and drops it (a telnet line's offers).
void Drain(int fd, int ms) {
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) > 0 && recv(fd, buffer, sizeof buffer, 0) > 0) {
  }
}

struct RoundTrips {
  double median, p99;  // seconds
};

RoundTrips MeasureRoundTrips(int fd) {
  std::vector<double> times;
  for (int i = 0; i < kKeys + 50; ++i) {
    char c = static_cast<char>('a' + i % 26), back = 0;
    Clock::time_point start = Clock::now();
    if (send(fd, &c, 1, 0) != 1) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0 || recv(fd, &back, 1, 0) != 1) break;
    if (i >= 50) times.push_back(Seconds(start, Clock::now()));  // the first 50 warm up
  }
  if (times.empty()) return {0, 0};
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times[times.size() * 99 / 100]};
}

double MeasureScreen(int fd, size_t* bytes, int tries = 20) {
  double best = 1e9;
  for (int i = 0; i < tries; ++i) {
    Clock::time_point start = Clock::now();
    if (send(fd, "S", 1, 0) != 1) break;
    *bytes = ReadUntil(fd, '!');
    best = std::min(best, Seconds(start, Clock::now()));
  }
  return best;
}

// Processor time (user + system) of a process so far, and its resident size.
double CpuSeconds(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char text[1024] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  const char* p = std::strrchr(text, ')');
  unsigned long utime = 0, stime = 0;
  // Fields after the name: state (3) ... utime (14) and stime (15).
  if (p != nullptr) std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime);
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

long ResidentKilobytes(pid_t pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/status";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

struct IdleFigures {
  double cpuMsPerMinute;
  long residentKiB;
};

// Fifty doors waiting for a key, for `idleSeconds`.
IdleFigures MeasureIdle(const char* door, int idleSeconds) {
  std::vector<pid_t> pids;
  std::vector<int> callers;
  for (int i = 0; i < kSessions; ++i) {
    int end, caller;
    if (!TcpPair(&end, &caller)) return {0, 0};
    pids.push_back(StartDoor(door, end, i + 1));
    close(end);
    callers.push_back(caller);
  }
  sleep(2);
  for (int caller : callers) Drain(caller, 10);
  std::vector<double> before;
  for (pid_t pid : pids) before.push_back(CpuSeconds(pid));
  sleep(static_cast<unsigned>(idleSeconds));
  double cpu = 0;
  long rss = 0;
  for (size_t i = 0; i < pids.size(); ++i) {
    cpu += CpuSeconds(pids[i]) - before[i];
    rss += ResidentKilobytes(pids[i]);
  }
  for (int caller : callers) send(caller, "Q", 1, 0);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  for (int caller : callers) close(caller);
  return {cpu / kSessions * 60.0 / idleSeconds * 1e3, rss / kSessions};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DOOR [IDLE_SECONDS [EARLIER_DOOR]]\n", argv[0]);
    return 2;
  }
  // The doors start in the benchmark's folder: a path relative to here is
  // made absolute first.
  for (int i = 1; i < argc; i += 2)
    if (char* absolute = realpath(argv[i], nullptr)) argv[i] = absolute;
  const char* door = argv[1];
  int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 30;
  signal(SIGPIPE, SIG_IGN);
  char temp[] = "/tmp/line-bench-XXXXXX";
  if (mkdtemp(temp) == nullptr) return 1;
  folder = temp;

  int doorEnd, doorCaller, plainEnd, plainCaller;
  if (!TcpPair(&doorEnd, &doorCaller) || !TcpPair(&plainEnd, &plainCaller)) return 1;
  pid_t doorPid = StartDoor(door, doorEnd, 0);
  pid_t plainPid = StartPlain(plainEnd);
  close(doorEnd);
  close(plainEnd);
  Drain(doorCaller, 500);

  RoundTrips doorTrips = MeasureRoundTrips(doorCaller);
  RoundTrips plainTrips = MeasureRoundTrips(plainCaller);
  size_t doorBytes = 0, plainBytes = 0;
  double doorScreen = MeasureScreen(doorCaller, &doorBytes);
  double plainScreen = MeasureScreen(plainCaller, &plainBytes);
  send(doorCaller, "Q", 1, 0);
  send(plainCaller, "Q", 1, 0);
  waitpid(doorPid, nullptr, 0);
  waitpid(plainPid, nullptr, 0);

  std::printf("key round trip, %d keys (median / 99th percentile)\n", kKeys);
  std::printf("  door          %8.1f us / %8.1f us\n", doorTrips.median * 1e6, doorTrips.p99 * 1e6);
  std::printf("  plain echo    %8.1f us / %8.1f us\n", plainTrips.median * 1e6, plainTrips.p99 * 1e6);
  std::printf("  ratio         %8.2f x  / %8.2f x\n", doorTrips.median / plainTrips.median,
              doorTrips.p99 / plainTrips.p99);
  std::printf("200 KB screen (best of 20)\n");
  std::printf("  door          %8.2f ms (%zu bytes, %.1f MB/s)\n", doorScreen * 1e3, doorBytes,
              doorBytes / doorScreen / 1e6);
  std::printf("  write loop    %8.2f ms (%zu bytes, %.1f MB/s)\n", plainScreen * 1e3, plainBytes,
              plainBytes / plainScreen / 1e6);
  std::printf("  rate ratio    %8.3f (door / write loop)\n", plainScreen / doorScreen);

  if (idleSeconds <= 0) return 0;
  IdleFigures now = MeasureIdle(door, idleSeconds);
  std::printf("%d idle sessions over %d s\n", kSessions, idleSeconds);
  std::printf("  processor     %8.1f ms per session per minute\n", now.cpuMsPerMinute);
  std::printf("  memory        %8ld KiB resident per session\n", now.residentKiB);
  if (argc > 3) {
    IdleFigures earlier = MeasureIdle(argv[3], idleSeconds);
    RoundTrips earlierTrips{0, 0};
    double earlierScreen = 0;
    size_t earlierBytes = 0;
    if (TcpPair(&doorEnd, &doorCaller)) {
      pid_t pid = StartDoor(argv[3], doorEnd, 0);
      close(doorEnd);
      Drain(doorCaller, 500);
      earlierTrips = MeasureRoundTrips(doorCaller);
      earlierScreen = MeasureScreen(doorCaller, &earlierBytes, 1);  // a paced one takes a minute
      send(doorCaller, "Q", 1, 0);
      waitpid(pid, nullptr, 0);
    }
    std::printf("the earlier door, in the same run\n");
    std::printf("  round trip    %8.1f us / %8.1f us\n", earlierTrips.median * 1e6, earlierTrips.p99 * 1e6);
    std::printf("  200 KB screen %8.2f ms (%zu bytes, one try)\n", earlierScreen * 1e3, earlierBytes);
    std::printf("  idle          %8.1f ms per session per minute, %ld KiB resident\n", earlier.cpuMsPerMinute,
                earlier.residentKiB);
    std::printf("  idle processor ratio %.2f (now / earlier)\n", now.cpuMsPerMinute / earlier.cpuMsPerMinute);
  }
  return 0;
}
