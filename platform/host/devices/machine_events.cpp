// The machine's event loop: devices are caught up event by event, and after
// each event the processor may take an interrupt.
#include "platform/host/devices/machine_events.h"

#include <vector>

#include "platform/host/devices/interrupt_delivery.h"
#include "platform/host/devices/line_timing.h"
#include "platform/host/devices/line_wait.h"
#include "platform/host/devices/machine_time.h"
#include "platform/host/end_signals.h"
#include "platform/host/host_clock.h"
#include "platform/host/os_clock.h"

namespace platform {
namespace host {
namespace {

std::vector<ClockedDevice> clockedDevices;

// A port access looks at the lines at most this often; waits always do.
// Polling a descriptor at every register access would cost a system call
// each, and a character takes 87 microseconds even at 115200 baud.
// On the real clock the interval is also one of the host's time: each read
// of a line status spends a microsecond of machine time, so a program
// sending byte by byte moves machine time on far faster than the host's,
// and would otherwise look at its lines every few bytes.
constexpr uint64_t kLineServiceInterval = 50000;  // ns
uint64_t linesServicedAt = 0;
uint64_t linesServicedAtHost = 0;

// On the real clock a wait does not wake for every character: a
// multitasker hands the slice back after a while, and what the devices did
// meanwhile is caught up in machine-time order when the process wakes, each
// interrupt at the moment it fell due, so the line keeps its rate. Each
// wake-up costs the kernel some 50 microseconds (the poll, one send), so a
// 1 ms slice keeps a program waiting on a full port at about 5 % of a core
// and 2 ms at half that; 2 ms is 23 characters at 115200 bit/s, a sliver
// of the kit's 5000-byte transmit ring (430 ms at that rate), and far
// shorter than the slices DOS multitaskers give. Input on a line still
// wakes a wait at once.
constexpr uint64_t kTimeSlice = 2000000;  // ns

uint64_t NextEvent() {
  uint64_t next = kNever;
  for (const ClockedDevice& device : clockedDevices) {
    uint64_t at = device.nextEventAt(device.ctx);
    if (at < next) next = at;
  }
  return next;
}

void ServiceLines(uint64_t now) {
  linesServicedAt = now;
  if (!HostClockFixed()) linesServicedAtHost = OsMonotonicNanoseconds();
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr) line->Service(now);
}

void AdvanceAllTo(uint64_t when) {
  BeginCatchUpAt(when);
  // By index: a handler run on the way may take a device away.
  for (size_t i = 0; i < clockedDevices.size(); ++i) clockedDevices[i].advanceTo(clockedDevices[i].ctx, when);
}

// Catches every device up to `target`, one event at a time. The lines are
// looked at after it only: what comes in is stamped `target` and arrives
// after it anyway, and what went out on the way leaves in one send.
void CatchUpTo(uint64_t target, bool lookAtLines) {
  for (;;) {
    uint64_t next = NextEvent();
    if (next > target) break;
    AdvanceAllTo(next);
    DeliverInterrupts();
  }
  AdvanceAllTo(target);
  DeliverInterrupts();
  EndCatchUp();
  if (lookAtLines) ServiceLines(target);
}

// Waits on the real clock until `until` or until a line has something,
// and tells each polled line what was found on it.
void PollLines(uint64_t until) {
  uint64_t now = MachineNanoseconds();
  if (until <= now) return;
  static std::vector<LineBackEnd*> lines;
  lines.clear();
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr) lines.push_back(line);
  WaitOnLines(lines.data(), lines.size(), until - now);
}

// Whether a byte is on its way in on some line: taken off the descriptor,
// not yet arrived at its port (a line kept at its rate gives it its
// character time).
bool InputOnTheWay() {
  IncomingByte byte;
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr)
      if (line->PeekIncoming(&byte)) return true;
  return false;
}

// When a wait on the real clock wakes: at the next event when a byte is on
// its way in (its arrival is an answer waiting to be given); otherwise not
// before a slice has passed, even when the next event is sooner, at that
// event when it is later; never after `bound`.
uint64_t WakeAt(uint64_t next, uint64_t bound) {
  uint64_t sliceEnd = MachineNanoseconds() + kTimeSlice;
  uint64_t wake = InputOnTheWay() || next > sliceEnd ? next : sliceEnd;
  return wake < bound ? wake : bound;
}

// The machine's activity a time-slice release has seen: input or an
// interrupt since then ends the next release at once, so a program that
// gives its slice away twice in a row (one release for each multitasker it
// knows) looks at the byte that woke the first before the second waits, and
// one that waits for room in a ring its handler empties goes on as soon as
// the handler has run.
uint64_t activitySeen = 0;

}  // namespace

void AddClockedDevice(const ClockedDevice& device) { clockedDevices.push_back(device); }

void RemoveClockedDevice(void* ctx) {
  for (size_t i = clockedDevices.size(); i-- > 0;)
    if (clockedDevices[i].ctx == ctx) clockedDevices.erase(clockedDevices.begin() + static_cast<long>(i));
}

void RemoveAllClockedDevices() { clockedDevices.clear(); }

namespace {
// Whether the port access under way has synchronised the machine already:
// its device did, just before the access, on a reading of the clock.
bool accessSynced = false;

// The host's side of the interval is measured with the reading the
// machine's time was just taken from: machine time runs ahead of the host's
// while a program reads line status, and a new reading at every access in
// between would cost more than the look at the lines it saves.
bool HostIntervalPassed() {
  if (HostClockFixed()) return true;
  uint64_t reading = LatestHostReading();
  return reading > linesServicedAtHost && reading - linesServicedAtHost >= kLineServiceInterval;
}

void SyncMachineAt(uint64_t now) {
  bool due = now - linesServicedAt >= kLineServiceInterval && HostIntervalPassed();
  CatchUpTo(now, due);
}
}  // namespace

void SyncMachine() {
  if (CatchingUp()) return;
  accessSynced = false;
  SyncMachineAt(MachineNanoseconds());
}

void SyncMachineForPortAccess() {
  if (CatchingUp()) return;
  SyncMachineAt(MachineNanoseconds());
  accessSynced = true;
}

void SyncMachineForPortAccessAtLatestReading() {
  if (CatchingUp()) return;
  SyncMachineAt(LatestMachineNanoseconds());
  accessSynced = true;
}

void SyncMachineAfterPortAccess() {
  if (CatchingUp()) return;
  // The device's synchronisation has just read the clock: what the access
  // started falls due at that moment. An access to a port no device
  // synchronises for reads the clock here, so time passes for it as for any.
  bool synced = accessSynced;
  accessSynced = false;
  SyncMachineAt(synced ? LatestMachineNanoseconds() : MachineNanoseconds());
}

namespace {
// A wait's catching up always looks at the lines. A block a port handed its
// line is done at a wait (the line holds it, as a modem's buffer would), so
// the port's interrupt for the next one comes now.
void SyncMachineForWait() {
  uint64_t now = MachineNanoseconds();
  CatchUpTo(now, true);
  bool due = false;
  for (const ClockedDevice& device : clockedDevices)
    if (device.waitCame && device.waitCame(device.ctx)) due = true;
  if (due) CatchUpTo(now, false);
}

// What the lines hold goes to their descriptors.
void SendQueuedOutput() {
  for (const ClockedDevice& device : clockedDevices)
    if (LineBackEnd* line = device.line ? device.line(device.ctx) : nullptr) line->SendQueued();
}

// A wait's catching up, and then what the lines hold goes out.
void SyncMachineAndLines() {
  if (CatchingUp()) return;
  SyncMachineForWait();
  SendQueuedOutput();
}

// What the program may be waiting for: bytes arrived at its ports, and
// interrupts its handlers took (room in a transmit ring, say).
uint64_t MachineActivity() { return LineArrivalCount() + InterruptsTaken(); }
}  // namespace

void RunMachineUntil(uint64_t when) {
  // Inside an interrupt handler time cannot pass: the handler would wait for
  // itself.
  if (CatchingUp()) return;
  for (;;) {
    SyncMachineAndLines();
    ActOnEndSignal();
    uint64_t now = MachineNanoseconds();
    if (now >= when) return;
    uint64_t next = NextEvent();
    if (HostClockFixed())
      MoveFixedClockTo(next < when ? next : when);
    else
      PollLines(WakeAt(next, when));
  }
}

void WaitForMachineEvent(uint64_t bound) {
  if (CatchingUp()) return;
  uint64_t activity = MachineActivity();
  SyncMachineAndLines();
  uint64_t next = NextEvent();
  if (HostClockFixed())
    MoveFixedClockTo(next < bound ? next : bound);
  else if (MachineActivity() == activity)  // else the catching up brought what the program waits for
    PollLines(WakeAt(next, bound));
  SyncMachineAndLines();
  ActOnEndSignal();
}

void ReleaseTimeSlice(uint64_t bound) {
  if (HostClockFixed()) {
    WaitForMachineEvent(bound);
    return;
  }
  if (CatchingUp()) return;
  // A release that finds the machine active (room made in a ring, say)
  // returns without a wait, and the lines keep their output for a fuller
  // send; what the program sent goes out before the process does wait, not
  // a slice later: its caller's answer may depend on it.
  SyncMachineForWait();
  if (MachineActivity() != activitySeen) {
    activitySeen = MachineActivity();
    ActOnEndSignal();
    return;
  }
  SendQueuedOutput();
  uint64_t sliceEnd = MachineNanoseconds() + kTimeSlice;
  uint64_t wake = sliceEnd < bound ? sliceEnd : bound;
  if (InputOnTheWay()) {
    uint64_t next = NextEvent();
    if (next < wake) wake = next;
  }
  PollLines(wake);
  SyncMachineAndLines();
  ActOnEndSignal();
}

}  // namespace host
}  // namespace platform
