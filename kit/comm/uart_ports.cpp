// The UART driver's port-number tables, the PS/2 check that picks the
// resources of port numbers 2 and 3, recognising a UART at a base address,
// its FIFO, and SetPortResources.
#include "kit/comm/uart_driver.h"
#include "kit/comm/uart_internal.h"
#include "platform/hardware_irq.h"

namespace {

struct PortResources {
  uint16_t base;
  uint8_t irq;
  uint8_t vector;
};

// The two sets port numbers 2 and 3 choose between.
const PortResources kPs2Ports23[2] = {{0x3220, 3, 0x0B}, {0x3228, 3, 0x0B}};
const PortResources kAtPorts23[2] = {{0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};

// The standard resources of the eight port numbers, at program start.
constexpr UartPortTables kStandardPorts = {
    {0x3F8, 0x2F8, 0x3E8, 0x2E8, 0x4220, 0x4228, 0x5220, 0x5228},
    {4, 3, 4, 3, 3, 3, 3, 3},
    {0x0C, 0x0B, 0x0C, 0x0B, 0x0B, 0x0B, 0x0B, 0x0B},
};

enum : uint8_t {
  kAlwaysPs2 = 0,
  kAlwaysAt = 1,
  kAutomatic = 2,
  kKeepTables = 3,
};
const uint8_t kDefaultCom34Mode = kAutomatic;

const char* const kUartTypeNames[] = {"No UART", "8250B", "8250A/16450", "16550", "16550A"};
const char* const kParityNames[] = {"None", "Odd", "Even", "Mark", "Space"};

// FIFO control: the enable bit alone (which every SetFifo writes first), the
// test value UartType writes, and the trigger-level values by level range.
enum : uint8_t {
  kFifoEnableOnly = 0x01,
  kFifoTestValue = 0xC1,
  kFifoOff = 0x00,
};
struct TriggerLevel {
  uint8_t from;  // lowest level that gets this value
  uint8_t value;
};
const TriggerLevel kTriggerLevels[] = {{14, 0xC1}, {8, 0x81}, {4, 0x41}, {0, 0x01}};

const uint8_t kScratchTestValue = 0xF0;

uint8_t Read(uint16_t base, uint8_t reg) { return platform::InPort(static_cast<uint16_t>(base + reg)); }
void Write(uint16_t base, uint8_t reg, uint8_t value) {
  platform::OutPort(static_cast<uint16_t>(base + reg), value);
}

void UseResources(uint8_t portNumber, const PortResources& resources) {
  UartPorts.base[portNumber] = resources.base;
  UartPorts.irq[portNumber] = resources.irq;
  UartPorts.vector[portNumber] = resources.vector;
}

}  // namespace

uint8_t Com34Mode = kDefaultCom34Mode;
UartPortTables UartPorts = kStandardPorts;

void ResetUartPorts() {
  // For a host that runs several programs in one process.
  UartPorts = kStandardPorts;
  Com34Mode = kDefaultCom34Mode;
}

const char* UartTypeName(uint8_t type) { return type <= kUart16550A ? kUartTypeNames[type] : ""; }
const char* ParityName(uint8_t parity) { return parity <= 4 ? kParityNames[parity] : ""; }

bool IsPs2Machine() {
  enum : uint8_t { kModelAt = 0xFC };
  if (platform::ReadFarByte(0xF000, 0xFFFE) > kModelAt) return false;
  platform::Registers registers = {};
  registers.ax = 0xC000;  // get the system configuration table
  platform::CallInterrupt(0x15, registers);
  const uint16_t kCarryFlag = 0x0001;
  if ((registers.es == 0 && registers.bx == 0) || (registers.flags & kCarryFlag) != 0) return false;
  uint8_t model = platform::ReadFarByte(registers.es, static_cast<uint16_t>(registers.bx + 2));
  uint8_t submodel = platform::ReadFarByte(registers.es, static_cast<uint16_t>(registers.bx + 3));
  if ((submodel & 0x80) != 0) return false;
  return model < kModelAt || (model == kModelAt && submodel > 3);
}

void SetFifo(uint16_t base, bool enable, uint8_t level) {
  Write(base, uart::kFifoControl, kFifoEnableOnly);
  if (!enable) {
    Write(base, uart::kFifoControl, kFifoOff);
    return;
  }
  for (const TriggerLevel& trigger : kTriggerLevels) {
    if (level >= trigger.from) {
      Write(base, uart::kFifoControl, trigger.value);
      return;
    }
  }
}

uint8_t UartType(uint16_t base, bool deep) {
  if (deep && (!uart::UartPresent(base) || !uart::InterruptEnableWritable(base))) return kNoUart;
  // The old scratch value is not put back when the register does not hold
  // the test value: there is no register to put it in.
  uint8_t scratch = Read(base, uart::kScratch);
  Write(base, uart::kScratch, kScratchTestValue);
  if (Read(base, uart::kScratch) != kScratchTestValue) return kUart8250B;
  Write(base, uart::kScratch, scratch);

  uint8_t before = Read(base, uart::kInterruptId);
  Write(base, uart::kFifoControl, kFifoTestValue);
  uint8_t after = Read(base, uart::kInterruptId);
  if ((before & uart::kFifoBits) != uart::kFifoBits) {
    // The FIFO was off: switch it off again.
    Write(base, uart::kFifoControl, kFifoEnableOnly);
    Write(base, uart::kFifoControl, kFifoOff);
  }
  switch (after & uart::kFifoBits) {
    case uart::kFifoWorking:
      return kUart16550A;
    case uart::kFifoBroken:
      return kUart16550;
    default:
      // 00 is a UART without FIFO; 01, which no chip answers, is taken as
      // one too.
      return kUart16450;
  }
}

namespace uart {

bool UartPresent(uint16_t base) {
  return (Read(base, kInterruptEnable) & 0xF0) == 0 && (Read(base, kInterruptId) & 0x30) == 0 &&
         (Read(base, kModemControl) & 0xE0) == 0;
}

bool InterruptEnableWritable(uint16_t base) {
  uint8_t saved = Read(base, kInterruptEnable);
  Write(base, kInterruptEnable, 0);
  uint8_t readBack = Read(base, kInterruptEnable);
  Write(base, kInterruptEnable, saved);
  return readBack == 0;
}

void ChoosePort23Resources(uint8_t portNumber) {
  if (portNumber != 2 && portNumber != 3) return;
  bool ps2;
  switch (Com34Mode) {
    case kAlwaysPs2:
      ps2 = true;
      break;
    case kAlwaysAt:
      ps2 = false;
      break;
    case kAutomatic:
      ps2 = IsPs2Machine();
      break;
    default:
      return;  // the tables as they are
  }
  UseResources(portNumber, (ps2 ? kPs2Ports23 : kAtPorts23)[portNumber - 2]);
}

void SetPortResources(uint8_t portNumber, uint16_t base, uint8_t irq, uint8_t vector) {
  SetCommResult(kCommOk);
  if (portNumber >= kUartPortCount) return;
  if (base != 0) UartPorts.base[portNumber] = base;
  if (irq != 0) {
    UartPorts.irq[portNumber] = irq;
    if (vector == 0) UartPorts.vector[portNumber] = platform::IrqVector(irq);
  }
  if (vector != 0) {
    UartPorts.vector[portNumber] = vector;
    if (irq == 0) UartPorts.irq[portNumber] = platform::VectorIrq(vector);
  }
  if (portNumber == 2 || portNumber == 3) Com34Mode = kKeepTables;
}

}  // namespace uart
