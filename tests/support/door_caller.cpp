#include "support/door_caller.h"

#include <stdlib.h>

#include <filesystem>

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

// The hang-up as an event of the machine, so it happens at its moment while
// the door waits.
struct HangUp {
  platform::host::TestPeer* peer = nullptr;
  uint64_t at = 0;  // 0: none
};
HangUp hangUp;

uint64_t HangUpDue(void*) { return hangUp.at != 0 ? hangUp.at : platform::host::kNever; }
void AdvanceTo(void*, uint64_t when) {
  if (hangUp.at != 0 && when >= hangUp.at) {
    hangUp.at = 0;
    platform::host::PeerSetLine(hangUp.peer, platform::host::ModemLine::Dcd, false);
  }
}
platform::host::LineBackEnd* NoLine(void*) { return nullptr; }

uint64_t start = 0;

}  // namespace

DoorCaller::DoorCaller(int minutesLeft) {
  using platform::host::ModemLine;
  platform::host::ResetMachine();
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  std::filesystem::create_directory(bbs_.Path("BBS"));
  setenv("GANTRY_DRIVE_C", bbs_.dir.c_str(), 1);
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
  platform::OutPort(0x3F8, 3);
  platform::OutPort(0x3F9, 0);
  platform::OutPort(0x3FB, 0x03);
  hangUp = HangUp{peer, 0};
  platform::host::AddClockedDevice({&hangUp, HangUpDue, AdvanceTo, NoLine});
  start = platform::host::MachineNanoseconds();
  node_ = fixtures::DefaultRemoteNodeRecord(1);
  fixtures::SetNumber(node_, records::kNodeRecordFields, "TimeLeft", minutesLeft);
  bbs_.WriteFile("BBS/PCEDOOR.DA1", node_.bytes);
  bbs_.WriteFile("BBS/EXPRESS.CF1", fixtures::DefaultNodeConfig().bytes);
}

DoorCaller::~DoorCaller() {
  platform::host::RemoveClockedDevice(&hangUp);
  hangUp = HangUp{};
  unsetenv("GANTRY_DRIVE_C");
  platform::host::ResetMachine();
}

void DoorCaller::TypeAt(double seconds, const std::string& text) {
  uint64_t at = start + static_cast<uint64_t>(seconds * kNanosecondsPerSecond);
  for (char ch : text) {
    peer->incoming.push_back(platform::host::IncomingByte{static_cast<uint8_t>(ch), false, at});
    at += 1000000;
  }
}

void DoorCaller::HangUpAt(double seconds) {
  hangUp.at = start + static_cast<uint64_t>(seconds * kNanosecondsPerSecond);
}

int DoorCaller::RunDoor(const std::vector<std::string>& args) {
  return RunKit(ProgramMain, args, {"PCEXPRESS=C:\\BBS"});
}

std::string DoorCaller::Received() { return platform::host::PeerTakeSentText(peer); }

double DoorCaller::SecondsSinceStart() const {
  return static_cast<double>(platform::host::MachineNanoseconds() - start) / kNanosecondsPerSecond;
}

std::vector<uint8_t> DoorCaller::NodeRecordFile() const { return bbs_.ReadFile("BBS/PCEDOOR.DA1"); }
