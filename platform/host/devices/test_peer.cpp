// The test peer and the calls a test drives it with.
#include "platform/host/devices/test_peer.h"

#include "platform/host/devices/machine_time.h"

namespace platform {
namespace host {

// Copies the oldest entry without removing it, so repeated peeks give the same byte until
// DropIncoming; on an empty queue `*byte` is left as it was.
bool TestPeer::PeekIncoming(IncomingByte* byte) {
  if (incoming.empty()) return false;
  *byte = incoming.front();
  return true;
}

void TestPeer::DropIncoming() {
  if (!incoming.empty()) incoming.pop_front();
}

void TestPeer::Outgoing(uint8_t byte) { sent.push_back(byte); }

uint8_t TestPeer::ModemInputs() { return inputs; }

void TestPeer::SetModemOutputs(bool dtrOn, bool rtsOn) {
  dtr = dtrOn;
  rts = rtsOn;
}

void TestPeer::SetLineFormat(const LineFormat& lineFormat) {
  // The break state belongs to SetBreak alone: the UART model fills in breakOn here even in
  // loopback, where it does not call SetBreak.
  bool breakOn = format.breakOn;
  format = lineFormat;
  format.breakOn = breakOn;
}

void TestPeer::SetBreak(bool on) { format.breakOn = on; }

void TestPeer::EndCall() {
  callEnded = true;
  // Only carrier drops; CTS, DSR and RI keep the levels the test gave them.
  inputs = static_cast<uint8_t>(inputs & ~kLineDcd);
}

void PeerInject(TestPeer* peer, const std::vector<uint8_t>& bytes) {
  // One moment stamps the whole batch, so its bytes become ready together.
  uint64_t now = MachineNanoseconds();
  for (uint8_t byte : bytes) peer->incoming.push_back(IncomingByte{byte, false, now});
}

void PeerInject(TestPeer* peer, const std::string& text) {
  PeerInject(peer, std::vector<uint8_t>(text.begin(), text.end()));
}

void PeerInjectBreak(TestPeer* peer) {
  peer->incoming.push_back(IncomingByte{0, true, MachineNanoseconds()});
}

void PeerInjectWithError(TestPeer* peer, uint8_t value, LineError error) {
  // Indexed by the enumerator's value, so the order here must follow LineError's.
  static const uint8_t kErrors[] = {kLineOverrun, kLineParity, kLineFraming};
  uint8_t errors = kErrors[static_cast<int>(error)];
  peer->incoming.push_back(IncomingByte{value, false, MachineNanoseconds(), errors});
}

// Counts queue entries, so an injected break counts as one.
size_t PeerPendingBytes(const TestPeer* peer) { return peer->incoming.size(); }

std::vector<uint8_t> PeerTakeSent(TestPeer* peer) {
  std::vector<uint8_t> sent;
  // The swap leaves the peer's buffer empty: each call returns just what was sent since the last.
  sent.swap(peer->sent);
  return sent;
}

std::string PeerTakeSentText(TestPeer* peer) {
  std::vector<uint8_t> sent = PeerTakeSent(peer);
  return std::string(sent.begin(), sent.end());
}

void PeerSetLine(TestPeer* peer, ModemLine line, bool high) {
  // Indexed like kErrors, here in ModemLine's order.
  static const uint8_t kBits[] = {kLineDcd, kLineCts, kLineDsr, kLineRi};
  uint8_t bit = kBits[static_cast<int>(line)];
  peer->inputs = high ? (peer->inputs | bit) : (peer->inputs & static_cast<uint8_t>(~bit));
}

ModemOutputs PeerOutputs(const TestPeer* peer) { return ModemOutputs{peer->dtr, peer->rts}; }

LineFormat PeerLineFormat(const TestPeer* peer) { return peer->format; }

}  // namespace host
}  // namespace platform
