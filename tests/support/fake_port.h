// A port driver for tests of the kit's output: it takes every byte the kit
// sends, reports the carrier and received characters as the test says, and
// counts what the kit asked of it. Installing it fills the kit's driver table
// and points the kit's port handle at a record of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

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
};

// Installs the fake driver with a fresh line, KitPort on its record.
Line& Install();
// Installs the fake driver with a fresh line for a program that opens its
// port itself: KitPort stays empty until OpenPort, which registers the
// record in the first UART slot; ClosePort releases it.
Line& InstallToOpen();
// A fresh machine and screen, the interpreter reset, the fake driver
// installed, and the output flags of a remote ANSI session with carrier
// checking (AnsiOn, CarrierCheck, CodeMode 4; LocalMode and QuietMode off).
Line& BeginRemoteOutput();
// The line of the installed driver.
Line& Current();
// KitPort empty again and the not-supported set in the table.
void Remove();

}  // namespace fake_port
