// The direct UART driver's calls outside the driver table: recognising the
// controller, its FIFO, and the port-number tables that an open reads.
#pragma once
#include "platform/types.h"

// UartType answers.
enum : uint8_t {
  kNoUart = 0,
  kUart8250B = 1,   // no scratch register
  kUart16450 = 2,   // scratch register, no FIFO (also the 8250A)
  kUart16550 = 3,   // FIFO bits answer 10: the kit enables no FIFO on it
  kUart16550A = 4,  // working FIFO
};

// The UART type at `base`; with `deep` the presence and interrupt-enable
// write tests must pass first. Leaves a 16550's FIFO as it found it.
uint8_t UartType(uint16_t base, bool deep);
// The layer's name for a UartType answer ("No UART" .. "16550A").
const char* UartTypeName(uint8_t type);
// The layer's name for a parity code 0..4 ("None" .. "Space").
const char* ParityName(uint8_t parity);

// Enables the FIFOs with the receive trigger level for `level` (1, 4, 8 or
// 14 bytes, by range), or disables them.
void SetFifo(uint16_t base, bool enable, uint8_t level);

// True on a PS/2 (model byte and the BIOS configuration table say so).
bool IsPs2Machine();

// Which set of resources port numbers 2 and 3 use at open: 0 the PS/2 set,
// 1 the AT set, 2 the PS/2 set on a PS/2 machine and the AT set otherwise,
// 3 whatever the tables hold (SetPortResources chose).
extern uint8_t Com34Mode;

enum : uint8_t { kUartPortCount = 8 };
// The port-number tables, indexed by port number 0..7: an open uses what they
// hold at that moment; SetPortResources and the Com34Mode choice change them.
struct UartPortTables {
  uint16_t base[kUartPortCount];
  uint8_t irq[kUartPortCount];
  uint8_t vector[kUartPortCount];
};
extern UartPortTables UartPorts;
// The tables and Com34Mode back to their program-start values.
void ResetUartPorts();
