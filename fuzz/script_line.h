// A line of the fuzzer's own under a line back end: it hands over the
// caller's bytes from a queue the run fills, keeps every byte sent, and is
// always connected.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/host/devices/line_backend.h"

class ScriptLine final : public platform::host::LineBackEnd {
 public:
  ScriptLine(std::deque<uint8_t>& in, std::vector<uint8_t>& out) : in_(in), out_(out) {}
  bool PeekIncoming(platform::host::IncomingByte* byte) override {
    if (in_.empty()) return false;
    *byte = platform::host::IncomingByte{in_.front(), false, 0};
    return true;
  }
  void DropIncoming() override {
    if (!in_.empty()) in_.pop_front();
  }
  void Outgoing(uint8_t byte) override { out_.push_back(byte); }
  uint8_t ModemInputs() override {
    return platform::host::kLineDcd | platform::host::kLineDsr | platform::host::kLineCts;
  }
  void SetModemOutputs(bool, bool) override {}

 private:
  std::deque<uint8_t>& in_;
  std::vector<uint8_t>& out_;
};
