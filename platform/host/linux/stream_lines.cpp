// Descriptor-backed lines. Input is read without blocking into a queue of
// bounded size (a full queue stops polling for more, so a wait never returns
// at once for input nobody takes), and only once a poll has found the
// descriptor readable, so an idle line costs no read at each look. A far end
// that closes or half-closes drops the carrier as soon as a poll or a read
// shows it, whatever input is still queued, and that input is thrown away,
// as a modem's carrier drops with bytes in flight; the queue is large, so
// that a flood the program has not taken still lets the close through to be
// seen (the end of a TCP stream comes only after its data). Output is
// queued and written when the descriptor takes it, what a catch-up shifted
// out in one send. DTR does not hang up a socket or pty line: the caller's
// connection stays up when a program ends, as a BBS expects.
#include "platform/host/devices/stream_lines.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

#include "platform/host/end_signals.h"

namespace platform {
namespace host {
namespace {

constexpr size_t kInputQueueLimit = 1024 * 1024;
// Output waits for a send until this many bytes are queued (or the program
// waits, or a millisecond has passed): a screen goes in a few large sends,
// just short of the queue's limit (kOutputLimit).
constexpr size_t kSendChunk = 60 * 1024;
// A line the machine's waits have not polled for this long (machine time)
// polls itself when it is serviced (a program busy with the port and never
// waiting, the FOSSIL's own calls, waits on the fixed clock): input is then
// seen within a character's time even at 115200 bit/s (87 microseconds), at
// one poll per look at most.
constexpr uint64_t kSelfLookIntervalNs = 50000;
constexpr uint64_t kSendIntervalNs = 1000000;
constexpr short kReadableEvents = POLLIN | POLLHUP | POLLERR | POLLRDHUP;
// The far end has closed (or half-closed, POLLRDHUP) or reset the line.
constexpr short kHangupEvents = POLLHUP | POLLERR | POLLRDHUP;
constexpr uint64_t kNotLooked = ~static_cast<uint64_t>(0);  // a look is due at once
// What the port sent and the descriptor has not taken yet gets this long
// to leave when the line is closed (at the program's exit, say).
constexpr int kFinalFlushMs = 2000;
// A caller who reads nothing must not make the queue of unsent output grow
// without end. Like a modem whose buffer fills, the line drops CTS at the
// first mark and raises it again when the queue has drained to the second,
// so a port with hardware flow control holds its output; what arrives while
// the queue is at its limit is lost, as in a modem's overflowing buffer.
// The line's own protocol has room of its own past the limit, so a caller
// who reads nothing still has its requests answered; one who floods them
// finds that room full too.
constexpr size_t kOutputHoldAt = 16 * 1024;
constexpr size_t kOutputResumeAt = 4 * 1024;
constexpr size_t kOutputLimit = 64 * 1024;
constexpr size_t kProtocolRoom = 4 * 1024;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Input read and not yet taken: the bytes, and the moment each read stamped
// them, once per read (a flood costs a byte each, not a record each).
class InputQueue {
 public:
  size_t Size() const { return bytes_.size(); }
  void Append(const uint8_t* data, size_t count, uint64_t at) {
    bytes_.insert(bytes_.end(), data, data + count);
    stamps_.push_back(Stamp{count, at});
  }
  bool Front(IncomingByte* byte) const {
    if (bytes_.empty()) return false;
    *byte = IncomingByte{bytes_.front(), false, stamps_.front().at};
    return true;
  }
  void PopFront() {
    if (bytes_.empty()) return;
    bytes_.pop_front();
    if (--stamps_.front().count == 0) stamps_.pop_front();
  }
  void Clear() {
    bytes_.clear();
    stamps_.clear();
  }

 private:
  struct Stamp {
    size_t count;  // bytes of this read still queued
    uint64_t at;
  };
  std::deque<uint8_t> bytes_;
  std::deque<Stamp> stamps_;
};

// The unsent output: read from the front, the space it read given back once
// it is empty (or, under a caller who never lets it empty, once it is large).
class OutputQueue {
 public:
  size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return head_ == bytes_.size(); }
  const uint8_t* data() const { return bytes_.data() + head_; }
  void Append(const uint8_t* bytes, size_t count) { bytes_.insert(bytes_.end(), bytes, bytes + count); }
  void Consume(size_t count) {
    head_ += count;
    if (head_ == bytes_.size()) {
      clear();
    } else if (head_ >= kCompactAt) {
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(head_));
      head_ = 0;
    }
  }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }

 private:
  static constexpr size_t kCompactAt = 64 * 1024;
  std::vector<uint8_t> bytes_;
  size_t head_ = 0;
};

class StreamLine : public LineBackEnd {
 public:
  ~StreamLine() override { Close(); }

  bool PeekIncoming(IncomingByte* byte) override { return incoming_.Front(byte); }
  void DropIncoming() override { incoming_.PopFront(); }
  void Outgoing(uint8_t byte) override { Queue(&byte, 1, kOutputLimit); }
  size_t OutgoingRoom() override {
    return outgoing_.size() < kOutputLimit ? kOutputLimit - outgoing_.size() : 0;
  }
  size_t OutgoingBlock(const uint8_t* bytes, size_t count) override {
    size_t room = OutgoingRoom();
    size_t taken = count < room ? count : room;
    Queue(bytes, taken, kOutputLimit);
    return taken;
  }
  void OutgoingProtocol(const uint8_t* bytes, size_t count) override {
    Queue(bytes, count, kOutputLimit + kProtocolRoom);
  }
  uint8_t ModemInputs() override { return fd_ >= 0 ? ConnectedInputs() : 0; }
  void SetModemOutputs(bool, bool) override {}
  // A socket is shut for every holder of it (the BBS's copy too), then the
  // line hangs up as when the caller leaves.
  void EndCall() override {
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    Hangup();
  }
  void Abandon() override {
    abandoned_ = true;
    DropOutput();
  }

  int PollDescriptor(short* events) override {
    if (fd_ < 0) return -1;
    *events = POLLRDHUP;  // a close is looked for even while the queue is full
    if (incoming_.Size() < kInputQueueLimit) *events |= POLLIN;
    if (sendBlocked_) *events |= POLLOUT;  // queued output waits for room, not for a wake-up
    return fd_;
  }

  void Polled(short revents, uint64_t now) override {
    readable_ = (revents & kReadableEvents) != 0;
    if (revents & kHangupEvents) farEndGone_ = true;
    lookedAt_ = now;
  }

  void SendQueued() override {
    if (fd_ >= 0 && !outgoing_.empty()) Flush();
  }
  void Service(uint64_t now) override {
    lastService_ = now;
    if (fd_ < 0) return;
    // Output a program sends byte by byte between its waits goes in sends of
    // a millisecond's worth (or a chunk) rather than a few bytes at each look.
    if (sendBlocked_ || now < flushedAt_ || now - flushedAt_ >= kSendIntervalNs) Flush();
    if (fd_ < 0) return;
    bool full = incoming_.Size() >= kInputQueueLimit;
    if (!Readable(fd_, now, full)) return;
    if (farEndGone_) {
      HangupNow();
      return;
    }
    while (fd_ >= 0 && incoming_.Size() < kInputQueueLimit) {
      uint8_t buffer[16384];
      size_t room = kInputQueueLimit - incoming_.Size();
      size_t wanted = room < sizeof buffer ? room : sizeof buffer;
      ssize_t n = read(fd_, buffer, wanted);
      if (n > 0) {
        incoming_.Append(buffer, static_cast<size_t>(n), now);
        if (static_cast<size_t>(n) < wanted) break;  // all there was: no read to find nothing
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) HangupNow();
      break;
    }
    // Read to the end (or to a full queue): the next read waits for a poll.
    readable_ = false;
  }

 protected:
  void Adopt(int fd) {
    fd_ = fd;
    SetNonBlocking(fd_);
    ForgetReadiness();
  }
  // A new descriptor (or a new use of one): nothing is known about it yet.
  void ForgetReadiness() {
    readable_ = false;
    farEndGone_ = false;
    lookedAt_ = kNotLooked;
  }
  // Whether `fd` may be read (or has hung up): a poll said so, or, when none
  // has looked for a while, a poll made now does. With `onlyHangup` (a full
  // queue) only a hang-up counts.
  bool Readable(int fd, uint64_t now, bool onlyHangup = false) {
    if (farEndGone_ || (readable_ && !onlyHangup)) return true;
    if (now >= lookedAt_ && now - lookedAt_ < kSelfLookIntervalNs) return false;
    pollfd p{fd, static_cast<short>(onlyHangup ? POLLRDHUP : POLLIN | POLLRDHUP), 0};
    Polled(poll(&p, 1, 0) > 0 ? p.revents : 0, now);
    return farEndGone_ || (readable_ && !onlyHangup);
  }
  // The far end has gone: what it sent and nobody took goes with it.
  void HangupNow() {
    incoming_.Clear();
    Hangup();
  }
  virtual void Hangup() { Close(); }
  // A line is closed once, whatever fails while it closes: a send that
  // fails in the final flush hangs up again, and that finds the close
  // already under way.
  void Close() {
    if (fd_ < 0 || closing_) return;
    closing_ = true;
    int fd = fd_;
    FlushBeforeClosing();
    close(fd);
    fd_ = -1;
    DropOutput();
    closing_ = false;
  }
  // Queued whole while the queue stays within `limit`, else lost whole.
  void Queue(const uint8_t* bytes, size_t count, size_t limit) {
    if (fd_ < 0 || abandoned_) return;  // no connection: the bytes go nowhere, as on a dead line
    if (outgoing_.size() + count <= limit) outgoing_.Append(bytes, count);
    if (outgoing_.size() >= kSendChunk) Flush();
  }
  void DropOutput() {
    outgoing_.clear();
    sendBlocked_ = false;
    outputHeld_ = false;
  }
  // The descriptor refused a send for good (the caller reset the
  // connection, or closed it): what is queued can never leave.
  void SendFailed() {
    DropOutput();
    Hangup();
  }
  void WriteQueued() {
    while (fd_ >= 0 && !outgoing_.empty()) {
      ssize_t written = send(fd_, outgoing_.data(), outgoing_.size(), MSG_NOSIGNAL);
      if (written < 0 && errno == ENOTSOCK) written = write(fd_, outgoing_.data(), outgoing_.size());
      if (written <= 0) {
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) SendFailed();
        return;
      }
      outgoing_.Consume(static_cast<size_t>(written));
    }
  }
  // Writes what is queued; a descriptor that takes no more is polled for
  // room until it has taken everything.
  void Flush() {
    flushedAt_ = lastService_;
    WriteQueued();
    sendBlocked_ = fd_ >= 0 && !outgoing_.empty();
    if (outgoing_.size() >= kOutputHoldAt) outputHeld_ = true;
    if (outgoing_.size() <= kOutputResumeAt) outputHeld_ = false;
  }
  // A connected line's modem inputs: carrier and DSR, and CTS unless its
  // unsent output holds the port.
  uint8_t ConnectedInputs() const {
    return static_cast<uint8_t>(kLineDcd | kLineDsr | (outputHeld_ ? 0 : kLineCts));
  }

  void FlushBeforeClosing() {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (Flush(); fd_ >= 0 && !outgoing_.empty(); Flush()) {
      clock_gettime(CLOCK_MONOTONIC, &now);
      long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
      if (elapsed >= kFinalFlushMs) break;
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, static_cast<int>(kFinalFlushMs - elapsed)) <= 0) break;
    }
  }

  int fd_ = -1;
  bool closing_ = false;            // Close is under way (its final flush)
  bool abandoned_ = false;          // the caller is gone: output goes nowhere
  bool readable_ = false;           // the last poll found input (or a hang-up) not read since
  bool farEndGone_ = false;         // a poll found the far end closed, half-closed or reset
  bool sendBlocked_ = false;        // the descriptor took not all that was queued
  bool outputHeld_ = false;         // CTS is down: the queue reached kOutputHoldAt
  uint64_t lookedAt_ = kNotLooked;  // machine time of that poll
  uint64_t lastService_ = 0;        // machine time of the latest service
  uint64_t flushedAt_ = 0;          // machine time of the latest send of the queue
  InputQueue incoming_;
  OutputQueue outgoing_;
};

// Waits for a caller on a listening socket; a caller who hangs up leaves
// the line without carrier until the next one connects.
class ListeningLine final : public StreamLine {
 public:
  explicit ListeningLine(int listener) : listener_(listener) { SetNonBlocking(listener_); }
  ~ListeningLine() override {
    Close();
    close(listener_);
  }
  int PollDescriptor(short* events) override {
    if (fd_ >= 0) return StreamLine::PollDescriptor(events);
    *events = POLLIN;
    return listener_;
  }
  void Service(uint64_t now) override {
    if (fd_ < 0) {
      if (!Readable(listener_, now)) return;
      int caller = accept(listener_, nullptr, nullptr);
      readable_ = false;
      if (caller < 0) return;
      int on = 1;
      setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      Adopt(caller);
    }
    StreamLine::Service(now);
  }
  void AwaitCaller(int milliseconds) override {
    // A signal that ends the run ends the wait too; the run then ends at
    // its first step.
    pollfd p[2] = {{listener_, POLLIN, 0}, {EndSignalDescriptor(), POLLIN, 0}};
    if (fd_ >= 0 || poll(p, 2, milliseconds) <= 0 || p[0].revents == 0) return;
    Polled(p[0].revents, 0);
    Service(0);
  }

 private:
  int listener_;
};

// A descriptor the process inherited shares its open file with the BBS,
// which goes on using it after the program: it gets its blocking mode back.
class DescriptorLine final : public StreamLine {
 public:
  explicit DescriptorLine(int fd) : flags_(fcntl(fd, F_GETFL)) { Adopt(fd); }
  ~DescriptorLine() override {
    if (fd_ < 0) return;
    FlushBeforeClosing();
    outgoing_.clear();
    fcntl(fd_, F_SETFL, flags_);
  }

 private:
  void Hangup() override {
    fcntl(fd_, F_SETFL, flags_);
    Close();
  }
  int flags_;
};

// A pty: carrier while a program holds the other side open.
class PtyLine final : public StreamLine {
 public:
  explicit PtyLine(int master) : master_(master) { SetNonBlocking(master_); }
  ~PtyLine() override {
    if (fd_ < 0) close(master_);
  }
  uint8_t ModemInputs() override { return OtherSideOpen() ? ConnectedInputs() : 0; }
  // The other side cannot be waited for with a poll (a closed one reads as
  // hung up at once), so it is looked for every few milliseconds.
  void AwaitCaller(int milliseconds) override {
    const int kLookMs = 5;
    for (int waited = 0; !OtherSideOpen() && waited < milliseconds; waited += kLookMs) usleep(kLookMs * 1000);
  }
  void Service(uint64_t now) override {
    if (fd_ < 0 && OtherSideOpen()) {
      fd_ = master_;
      ForgetReadiness();
    }
    StreamLine::Service(now);
  }

 private:
  bool OtherSideOpen() {
    pollfd p{master_, POLLIN, 0};
    poll(&p, 1, 0);
    return !(p.revents & POLLHUP);
  }
  void Hangup() override {
    incoming_.Clear();  // nothing more to read until someone opens it again
    DropOutput();
    fd_ = -1;
  }
  int master_;
};

// A host serial device: the line format is set through termios and the
// modem lines are the device's own.
class SerialDeviceLine final : public StreamLine {
 public:
  explicit SerialDeviceLine(int fd) { Adopt(fd); }
  uint8_t ModemInputs() override {
    int bits = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
    uint8_t inputs = 0;
    if (bits & TIOCM_CTS) inputs |= kLineCts;
    if (bits & TIOCM_DSR) inputs |= kLineDsr;
    if (bits & TIOCM_RNG) inputs |= kLineRi;
    if (bits & TIOCM_CAR) inputs |= kLineDcd;
    return inputs;
  }
  void SetModemOutputs(bool dtr, bool rts) override {
    int dtrBit = TIOCM_DTR, rtsBit = TIOCM_RTS;
    ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit);
    ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &rtsBit);
  }
  void SetLineFormat(const LineFormat& format) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= kSizes[(format.dataBits - 5) & 3];
    if (format.parity == 'E' || format.parity == 'O') t.c_cflag |= PARENB;
    if (format.parity == 'O') t.c_cflag |= PARODD;
    if (format.stopBits == 2) t.c_cflag |= CSTOPB;
    speed_t speed = SpeedFor(format.baud);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
  }
  void SetBreak(bool on) override { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }
  bool KeepsRate() override { return true; }
  void EndCall() override {}  // the device's modem hangs up on the DTR drop

 private:
  static speed_t SpeedFor(uint32_t baud) {
    struct Rate {
      uint32_t baud;
      speed_t speed;
    };
    static const Rate kRates[] = {{50, B50},       {75, B75},       {110, B110},     {134, B134},
                                  {150, B150},     {300, B300},     {600, B600},     {1200, B1200},
                                  {1800, B1800},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                  {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    speed_t best = B9600;
    for (const Rate& rate : kRates)
      if (rate.baud <= baud) best = rate.speed;
    return best;
  }
};

// A numeric address (or "localhost"): programs are linked statically, where
// name lookup through the resolver libraries is not available.
struct SocketAddress {
  sockaddr_storage storage;
  socklen_t length;
};

bool Resolve(const std::string& host, uint16_t port, SocketAddress* address, std::string* error) {
  std::string numeric = host == "localhost" ? "127.0.0.1" : host;
  *address = SocketAddress{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address->storage);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address->storage);
  if (inet_pton(AF_INET, numeric.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    address->length = sizeof *v4;
    return true;
  }
  if (inet_pton(AF_INET6, numeric.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    address->length = sizeof *v6;
    return true;
  }
  *error = "\"" + host + "\" is not a numeric address";
  return false;
}

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<LineBackEnd> ListenForCaller(const std::string& address, uint16_t port, std::string* error) {
  SocketAddress where;
  if (!Resolve(address, port, &where, error)) return nullptr;
  int listener = socket(where.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  if (listener >= 0) setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&where.storage), where.length) != 0 ||
      listen(listener, 1) != 0) {
    *error = ErrnoText("cannot listen on " + address + ":" + std::to_string(port));
    if (listener >= 0) close(listener);
    return nullptr;
  }
  return std::make_unique<ListeningLine>(listener);
}

std::unique_ptr<LineBackEnd> ConnectOut(const std::string& host, uint16_t port, std::string* error) {
  SocketAddress where;
  if (!Resolve(host, port, &where, error)) return nullptr;
  int fd = socket(where.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&where.storage), where.length) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    *error = ErrnoText("cannot connect to " + host + ":" + std::to_string(port));
    return nullptr;
  }
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::make_unique<DescriptorLine>(fd);
}

std::unique_ptr<LineBackEnd> OpenPty(std::string* error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    *error = ErrnoText("cannot open a pty");
    if (master >= 0) close(master);
    return nullptr;
  }
  termios t{};
  if (tcgetattr(master, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  // Opened and closed once, the other side reads as hung up until a
  // program opens it: that is the carrier.
  const char* name = ptsname(master);
  int other = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (other >= 0) close(other);
  std::fprintf(stderr, "serial line on %s\n", name);
  return std::make_unique<PtyLine>(master);
}

std::unique_ptr<LineBackEnd> OpenSerialDevice(const std::string& device, std::string* error) {
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = ErrnoText("cannot open " + device);
    return nullptr;
  }
  auto line = std::make_unique<SerialDeviceLine>(fd);
  line->SetLineFormat(LineFormat{12, 9600, 8, 'N', 1, false});
  return line;
}

std::unique_ptr<LineBackEnd> UseInheritedDescriptor(int fd, std::string* error) {
  if (fcntl(fd, F_GETFD) < 0) {
    *error = ErrnoText("descriptor " + std::to_string(fd));
    return nullptr;
  }
  return std::make_unique<DescriptorLine>(fd);
}

SocketKind KindOfSocket(int fd) {
  struct stat file {};
  if (fstat(fd, &file) != 0) return SocketKind::NotOpen;
  if (!S_ISSOCK(file.st_mode)) return SocketKind::NotASocket;
  int value = 0;
  socklen_t size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &size) != 0 || value != SOCK_STREAM)
    return SocketKind::NotAStream;
  size = sizeof value;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &size) == 0 && value != 0)
    return SocketKind::Listening;
  sockaddr_storage peer{};
  socklen_t peerSize = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return SocketKind::NotConnected;
  return SocketKind::Connected;
}

std::unique_ptr<LineBackEnd> UseInheritedSocket(int fd, std::string* error) {
  std::string descriptor = "descriptor " + std::to_string(fd);
  SocketKind kind = KindOfSocket(fd);
  if (kind == SocketKind::Connected) return UseInheritedDescriptor(fd, error);
  // What the system says of a descriptor not open is the more telling.
  *error = kind == SocketKind::NotOpen ? ErrnoText(descriptor) : SocketRefusal(kind, descriptor);
  return nullptr;
}

}  // namespace host
}  // namespace platform
