// The test peer: a line back end that a test drives by hand, as the caller's
// modem would be (platform/host/host_serial.h has its calls).
#pragma once
#include <deque>
#include <vector>

#include "platform/host/devices/line_backend.h"

namespace platform {
namespace host {

struct TestPeer final : LineBackEnd {
  std::deque<IncomingByte> incoming;
  std::vector<uint8_t> sent;
  uint8_t inputs = 0;  // kLine... bits
  bool dtr = false;
  bool rts = false;
  bool callEnded = false;  // the program ended the call (EndCall): carrier is down since
  LineFormat format{0, 0, 5, 'N', 1, false};

  bool PeekIncoming(IncomingByte* byte) override;
  void DropIncoming() override;
  void Outgoing(uint8_t byte) override;
  uint8_t ModemInputs() override;
  void SetModemOutputs(bool dtrOn, bool rtsOn) override;
  void SetLineFormat(const LineFormat& lineFormat) override;
  void SetBreak(bool on) override;
  bool KeepsRate() override { return true; }
  void EndCall() override;
};

}  // namespace host
}  // namespace platform
