// A door run in this test process against a caller on the emulated COM1, on
// the fixed clock: the node's files in a temporary board (drive C:), the
// UART with a test peer whose carrier is up, and a caller who types at given
// moments and may hang up at one. The door runs through its own program
// entry (ProgramMain of the door layer), so start-up, DoorMain and the exit
// steps are those of the real program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace platform {
namespace host {
struct TestPeer;
}  // namespace host
}  // namespace platform

class DoorCaller {
 public:
  // A fresh machine and session state, node 1 with `minutesLeft` in the
  // node record, COM1 at 38400 bit/s 8N1 with the caller on line.
  explicit DoorCaller(int minutesLeft = 45);
  ~DoorCaller();
  DoorCaller(const DoorCaller&) = delete;
  DoorCaller& operator=(const DoorCaller&) = delete;

  // `text` arrives `seconds` after the start, one character a millisecond.
  void TypeAt(double seconds, const std::string& text);
  // The carrier drops `seconds` after the start.
  void HangUpAt(double seconds);
  // Runs the door with these arguments; the exit code.
  int RunDoor(const std::vector<std::string>& args = {"-N1"});
  // What reached the caller since the last call.
  std::string Received();
  // Seconds of machine time since the start.
  double SecondsSinceStart() const;
  // The node record as written at the start, and as it is now.
  const records::RecordBytes& NodeRecord() const { return node_; }
  std::vector<uint8_t> NodeRecordFile() const;

  platform::host::TestPeer* peer = nullptr;

 private:
  fixtures::TempBbs bbs_;
  records::RecordBytes node_;
};
