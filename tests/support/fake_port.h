// A port driver for tests of the kit's output: it takes every byte the kit
// sends, reports the carrier and received characters as the test says, and
// counts what the kit asked of it. Installing it fills the kit's driver table
// and points the kit's port handle at a record of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/comm/port_record.h"

namespace fake_port {

struct Line {
  std::string sent;              // every byte PutChar took, in order
  bool carrier = true;           // DCD in the modem status
  size_t carrierFor = SIZE_MAX;  // DCD drops once this many bytes were sent
  uint8_t otherStatus = 0x30;    // the rest of the modem-status byte (CTS, DSR)
  int charsWaiting = 0;          // CharReady answers true while this is above 0
  int busyPolls = 0;             // TransmitReady answers false this many times first
  int transmitPolls = 0;         // TransmitReady calls
  int inputFlushes = 0;          // FlushBuffers calls for the receive side
  int carrierQueries = 0;        // GetModemStatus calls
  bool stalled = false;          // TransmitReady never answers true
  bool inputStays = false;       // a flush leaves charsWaiting (a modem's text that keeps coming)
  // A program that opens its port itself (InstallToOpen, TakeOverOpening):
  uint16_t openResult = 0;             // the CommResult OpenPort leaves
  uint8_t openedPort = 0xFF;           // the port number OpenPort was given
  uint16_t inSize = 0, outSize = 0;    // the ring sizes OpenPort was given
  uint16_t optionsAtModemControl = 0;  // the record's options when SetModemControl came
  int closes = 0;                      // ClosePort calls
  std::function<void()> onClose;       // runs at each close, before the record is let go
  std::vector<std::string> calls;      // "open", "status", "lines DTR RTS" (or "-") as they came
};

// Installs the fake driver with a fresh line, KitPort on its record.
Line& Install();
// The same, keeping the line as the test has set it.
void InstallDriver();
// Installs the fake driver with a fresh line for a program that opens its
// port itself: KitPort stays empty until OpenPort, which registers the
// record in the first UART slot; ClosePort releases it.
Line& InstallToOpen();
// A fresh machine and screen, the interpreter reset, the fake driver
// installed, and the output flags of a remote ANSI session with carrier
// checking (AnsiOn, CarrierCheck, CodeMode 4; LocalMode and QuietMode off).
Line& BeginRemoteOutput();
// Puts the fake's OpenPort, GetModemStatus and SetModemControl into the
// driver table as it stands (after the kit's initialisation chose its
// driver), for a test of the start-up; the line stays as the test set it.
void TakeOverOpening();
// The line of the installed driver.
Line& Current();
// The record the fake's OpenPort registers.
PortRecord* Record();
// KitPort empty again and the not-supported set in the table.
void Remove();

}  // namespace fake_port
