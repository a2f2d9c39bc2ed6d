// Lines over Windows handles. A reader thread blocks in its read and a
// writer thread in its write; the machine sees only their queues, under one
// lock, and each thread sets the line-activity event when it has done
// something, which wakes the machine's wait. Input is handed to the machine
// at its next look at the line and stamped then; output is queued and
// written in sends of up to 4 KiB. The queues' limits and the modem lines
// they drive are those of the Linux lines: the reader stops at a full input
// queue, CTS drops at 16 KiB of unsent output and comes back at 4 KiB, and
// output past 64 KiB is lost, with room of its own for the line's protocol.
#include "platform/host/windows/handle_lines.h"

#include <deque>

#include "platform/host/windows/wake_events.h"

namespace platform {
namespace host {
namespace {

constexpr size_t kInputQueueLimit = 4096;
constexpr size_t kSendChunk = 4096;
constexpr size_t kOutputHoldAt = 16 * 1024;
constexpr size_t kOutputResumeAt = 4 * 1024;
constexpr size_t kOutputLimit = 64 * 1024;
constexpr size_t kProtocolRoom = 4 * 1024;
// What the port sent and the handle has not taken yet gets this long to
// leave when the line closes (at the program's exit, say).
constexpr DWORD kFinalFlushMs = 2000;
// A thread still blocked after the close is left to the process's end.
constexpr DWORD kThreadEndWaitMs = 200;
// A socket the BBS left in non-blocking mode is waited on this long a time.
constexpr long kRetryWaitUs = 20000;

// What the threads and the machine share.
struct Shared {
  CRITICAL_SECTION lock;
  CONDITION_VARIABLE inputRoom;    // the reader waits for room in `arrived`
  CONDITION_VARIABLE outputReady;  // the writer waits for `outgoing`
  CONDITION_VARIABLE outputDone;   // the close waits for the writer
  HANDLE input;
  HANDLE output;
  HandleKind kind;
  // The socket refused recv, or send: ReadFile, or WriteFile, in their
  // place (Wine refuses send on an inherited socket and takes recv).
  bool readsAsFile = false;
  bool writesAsFile = false;
  bool stop = false;     // the line is closing: the threads end
  bool hungUp = false;   // the far end closed, or a read or write failed for good
  bool writing = false;  // the writer holds a chunk it has not finished
  std::deque<uint8_t> arrived;
  std::deque<uint8_t> outgoing;

  Shared(HANDLE in, HANDLE out, HandleKind handleKind) : input(in), output(out), kind(handleKind) {
    InitializeCriticalSection(&lock);
    InitializeConditionVariable(&inputRoom);
    InitializeConditionVariable(&outputReady);
    InitializeConditionVariable(&outputDone);
  }
  ~Shared() { DeleteCriticalSection(&lock); }
};

struct Locked {
  explicit Locked(Shared* shared) : s(shared) { EnterCriticalSection(&s->lock); }
  ~Locked() { LeaveCriticalSection(&s->lock); }
  Shared* s;
};

// Waits until the socket may be read (or written), for a BBS's socket in
// non-blocking mode; one that is no socket to select waits a while.
void AwaitSocket(HANDLE handle, bool forWriting) {
  SOCKET socket = reinterpret_cast<SOCKET>(handle);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval wait{0, kRetryWaitUs};
  if (select(0, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &wait) == SOCKET_ERROR)
    Sleep(kRetryWaitUs / 1000);
}

// One read: the count, 0 for nothing yet, -1 for the end of the line.
long ReadSome(Shared* s, uint8_t* buffer, DWORD size) {
  if (s->kind == HandleKind::kSocket && !s->readsAsFile) {
    int n =
        recv(reinterpret_cast<SOCKET>(s->input), reinterpret_cast<char*>(buffer), static_cast<int>(size), 0);
    if (n > 0) return n;
    if (n == 0) return -1;
    int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) {
      AwaitSocket(s->input, false);
      return 0;
    }
    if (error != WSAENOTSOCK) return -1;
    s->readsAsFile = true;
  }
  DWORD n = 0;
  if (!ReadFile(s->input, buffer, size, &n, nullptr)) return -1;
  return n > 0 ? static_cast<long>(n) : -1;
}

// One write: the count taken, 0 for none yet, -1 when the line takes no more.
long WriteSome(Shared* s, const uint8_t* bytes, DWORD count) {
  if (s->kind == HandleKind::kSocket && !s->writesAsFile) {
    int n = send(reinterpret_cast<SOCKET>(s->output), reinterpret_cast<const char*>(bytes),
                 static_cast<int>(count), 0);
    if (n > 0) return n;
    int error = WSAGetLastError();
    if (n == 0 || error == WSAEWOULDBLOCK || error == WSAEINTR) {
      AwaitSocket(s->output, true);
      return 0;
    }
    if (error != WSAENOTSOCK) return -1;
    s->writesAsFile = true;
  }
  DWORD n = 0;
  if (!WriteFile(s->output, bytes, count, &n, nullptr)) return -1;
  return static_cast<long>(n);
}

DWORD WINAPI Reader(void* context) {
  Shared* s = static_cast<Shared*>(context);
  for (;;) {
    DWORD room;
    {
      Locked held(s);
      while (!s->stop && s->arrived.size() >= kInputQueueLimit)
        SleepConditionVariableCS(&s->inputRoom, &s->lock, INFINITE);
      if (s->stop || s->hungUp) return 0;
      room = static_cast<DWORD>(kInputQueueLimit - s->arrived.size());
    }
    uint8_t buffer[1024];
    long n = ReadSome(s, buffer, room < sizeof buffer ? room : sizeof buffer);
    {
      Locked held(s);
      if (s->stop) return 0;
      if (n > 0) s->arrived.insert(s->arrived.end(), buffer, buffer + n);
      if (n < 0) s->hungUp = true;
    }
    if (n != 0) SetEvent(LineActivityEvent());
    if (n < 0) return 0;
  }
}

DWORD WINAPI Writer(void* context) {
  Shared* s = static_cast<Shared*>(context);
  for (;;) {
    uint8_t chunk[kSendChunk];
    size_t count = 0;
    {
      Locked held(s);
      while (!s->stop && !s->hungUp && s->outgoing.empty())
        SleepConditionVariableCS(&s->outputReady, &s->lock, INFINITE);
      if (s->stop || s->hungUp) {
        WakeAllConditionVariable(&s->outputDone);
        return 0;
      }
      for (; count < sizeof chunk && count < s->outgoing.size(); ++count) chunk[count] = s->outgoing[count];
      s->writing = true;
    }
    long n = WriteSome(s, chunk, static_cast<DWORD>(count));
    {
      Locked held(s);
      s->writing = false;
      if (n > 0) s->outgoing.erase(s->outgoing.begin(), s->outgoing.begin() + n);
      if (n < 0) {
        // Refused for good (the caller reset the connection, or closed
        // it): what is queued can never leave.
        s->hungUp = true;
        s->outgoing.clear();
      }
      WakeAllConditionVariable(&s->outputDone);
    }
    if (n != 0) SetEvent(LineActivityEvent());
  }
}

class HandleLine final : public LineBackEnd {
 public:
  HandleLine(HANDLE input, HANDLE output, HandleKind kind, HandleOwner owner)
      : shared_(new Shared(input, output, kind)), owner_(owner) {
    reader_ = CreateThread(nullptr, 0, Reader, shared_, 0, nullptr);
    writer_ = CreateThread(nullptr, 0, Writer, shared_, 0, nullptr);
  }
  ~HandleLine() override { Close(); }

  bool PeekIncoming(IncomingByte* byte) override {
    if (incoming_.empty()) return false;
    *byte = incoming_.front();
    return true;
  }
  void DropIncoming() override {
    if (!incoming_.empty()) incoming_.pop_front();
  }
  void Outgoing(uint8_t byte) override { Queue(&byte, 1, kOutputLimit); }
  size_t OutgoingRoom() override {
    Locked held(shared_);
    return shared_->outgoing.size() < kOutputLimit ? kOutputLimit - shared_->outgoing.size() : 0;
  }
  void OutgoingProtocol(const uint8_t* bytes, size_t count) override {
    Queue(bytes, count, kOutputLimit + kProtocolRoom);
  }
  uint8_t ModemInputs() override {
    if (!connected_) return 0;
    return static_cast<uint8_t>(kLineDcd | kLineDsr | (outputHeld_ ? 0 : kLineCts));
  }
  void SetModemOutputs(bool, bool) override {}
  // The program ends the call: a socket is shut for both ends, which cuts
  // the caller off for the BBS too (what is queued goes first, as far as
  // the final flush lets it).
  void EndCall() override {
    if (shared_->kind != HandleKind::kSocket || closed_) return;
    SOCKET socket = reinterpret_cast<SOCKET>(shared_->input);
    Close();
    shutdown(socket, SD_BOTH);
  }

  void Service(uint64_t now) override {
    if (closed_) return;
    Locked held(shared_);
    bool wasFull = shared_->arrived.size() >= kInputQueueLimit;
    while (!shared_->arrived.empty() && incoming_.size() < kInputQueueLimit) {
      incoming_.push_back(IncomingByte{shared_->arrived.front(), false, now});
      shared_->arrived.pop_front();
    }
    if (wasFull && shared_->arrived.size() < kInputQueueLimit) WakeConditionVariable(&shared_->inputRoom);
    // The carrier drops once what came before the hang-up is taken.
    if (shared_->hungUp && shared_->arrived.empty()) connected_ = false;
    size_t unsent = shared_->outgoing.size();
    if (unsent >= kOutputHoldAt) outputHeld_ = true;
    if (unsent <= kOutputResumeAt) outputHeld_ = false;
  }

 private:
  // Queued whole while the queue stays within `limit`, else lost whole.
  void Queue(const uint8_t* bytes, size_t count, size_t limit) {
    if (closed_) return;
    Locked held(shared_);
    if (shared_->hungUp || shared_->outgoing.size() + count > limit) return;
    shared_->outgoing.insert(shared_->outgoing.end(), bytes, bytes + count);
    WakeConditionVariable(&shared_->outputReady);
  }

  // A line is closed once: its last output gets kFinalFlushMs to leave,
  // then the threads are told to end and a read still waiting is cancelled.
  void Close() {
    if (closed_) return;
    closed_ = true;
    {
      Locked held(shared_);
      DWORD start = GetTickCount();
      while (!shared_->hungUp && (!shared_->outgoing.empty() || shared_->writing)) {
        DWORD spent = GetTickCount() - start;
        if (spent >= kFinalFlushMs) break;
        SleepConditionVariableCS(&shared_->outputDone, &shared_->lock, kFinalFlushMs - spent);
      }
      shared_->stop = true;
      shared_->outgoing.clear();
      WakeAllConditionVariable(&shared_->inputRoom);
      WakeAllConditionVariable(&shared_->outputReady);
    }
    CancelSynchronousIo(reader_);
    if (owner_ == HandleOwner::kLine) {
      // The line's own socket: closing it ends a read that waits on it.
      if (shared_->kind == HandleKind::kSocket)
        closesocket(reinterpret_cast<SOCKET>(shared_->input));
      else
        CloseHandle(shared_->input);
      if (shared_->output != shared_->input) CloseHandle(shared_->output);
    }
    // A handed-over handle stays open: the BBS's copy and its connection
    // are the BBS's, and this process's copy goes with the process.
    HANDLE threads[2] = {reader_, writer_};
    bool ended = WaitForMultipleObjects(2, threads, TRUE, kThreadEndWaitMs) == WAIT_OBJECT_0;
    CloseHandle(reader_);
    CloseHandle(writer_);
    // A thread that still waits in its call keeps what it shares.
    if (ended) delete shared_;
    incoming_.clear();
    connected_ = false;
  }

  Shared* shared_;
  HandleOwner owner_;
  HANDLE reader_ = nullptr;
  HANDLE writer_ = nullptr;
  bool closed_ = false;
  bool connected_ = true;
  bool outputHeld_ = false;
  std::deque<IncomingByte> incoming_;
};

}  // namespace

std::unique_ptr<LineBackEnd> MakeHandleLine(HANDLE input, HANDLE output, HandleKind kind, HandleOwner owner) {
  return std::make_unique<HandleLine>(input, output, kind, owner);
}

}  // namespace host
}  // namespace platform
