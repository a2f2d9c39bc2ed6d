// The serial hardware of the emulated PC, as tests and the program start see
// it. (First cut: the calls exist and link; the device models follow.)
#include "platform/host/host_serial.h"

namespace platform {
namespace host {

struct EmulatedUart {};
struct TestPeer {};

namespace {
std::vector<uint8_t> deliveredVectors;
}

EmulatedUart* AddUart(UartModel, uint16_t, uint8_t) { return nullptr; }
void RemoveUart(EmulatedUart*) {}
EmulatedUart* UartAt(uint16_t) { return nullptr; }
TestPeer* AttachTestPeer(EmulatedUart*) { return nullptr; }
TestPeer* AddUartWithTestPeer(UartModel, uint16_t, uint8_t) { return nullptr; }
bool AttachLine(EmulatedUart*, const std::string&, std::string* error) {
  if (error) *error = "not available yet";
  return false;
}
void PeerInject(TestPeer*, const std::vector<uint8_t>&) {}
void PeerInject(TestPeer*, const std::string&) {}
void PeerInjectBreak(TestPeer*) {}
size_t PeerPendingBytes(const TestPeer*) { return 0; }
std::vector<uint8_t> PeerTakeSent(TestPeer*) { return {}; }
std::string PeerTakeSentText(TestPeer*) { return {}; }
void PeerSetLine(TestPeer*, ModemLine, bool) {}
ModemOutputs PeerOutputs(const TestPeer*) { return ModemOutputs{false, false}; }
LineFormat PeerLineFormat(const TestPeer*) { return LineFormat{0, 0, 5, 'N', 1, false}; }
void AttachInterruptControllers() {}
void SetIrqLine(uint8_t, bool) {}
const std::vector<uint8_t>& DeliveredVectors() { return deliveredVectors; }
void ClearDeliveredVectors() { deliveredVectors.clear(); }
void RunMachineFor(uint64_t) {}
uint64_t MachineMicroseconds() { return 0; }
void InstallFossil() {}
void RemoveFossil() {}
bool FossilInstalled() { return false; }
TestPeer* AttachFossilTestPeer(uint16_t) { return nullptr; }
bool AttachFossilLine(uint16_t, const std::string&, std::string* error) {
  if (error) *error = "not available yet";
  return false;
}
const char* LineSettingHelp() { return ""; }
void AttachConfiguredSerialDevices() {}
void RemoveSerialDevices() {}

}  // namespace host
}  // namespace platform
