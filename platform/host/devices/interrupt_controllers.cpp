// The 8259A pair: one read switch, one write switch, and UpdateCascade, which
// recomputes the slave's output, the master's IRQ 2 input.
#include "platform/host/devices/interrupt_controllers.h"

namespace platform {
namespace host {
namespace {

constexpr uint8_t kCascadeBit = 1 << 2;
constexpr uint8_t kNoIrq = 8;

// The highest-priority set bit (IRQ 0 first), kNoIrq for none.
// The highest-priority bit: the lowest-numbered one set.
uint8_t HighestBit(uint8_t bits) { return bits == 0 ? kNoIrq : static_cast<uint8_t>(__builtin_ctz(bits)); }

// The unmasked request that outranks everything in service, kNoIrq for none.
uint8_t DeliverableRequest(const Pic8259& pic) {
  uint8_t request = HighestBit(pic.requests & static_cast<uint8_t>(~pic.mask));
  return request < HighestBit(pic.inService) ? request : kNoIrq;
}

// An input edge latches a request; a request withdrawn before it was taken
// is forgotten.
void DriveInput(Pic8259& pic, uint8_t bit, bool high) {
  bool wasHigh = (pic.lines & bit) != 0;
  if (high && !wasHigh) pic.requests |= bit;
  if (!high) pic.requests &= static_cast<uint8_t>(~bit);
  pic.lines = high ? (pic.lines | bit) : (pic.lines & static_cast<uint8_t>(~bit));
}

void UpdateCascade(InterruptControllers& pics) {
  DriveInput(pics.master, kCascadeBit, DeliverableRequest(pics.slave) != kNoIrq);
}

void ClearHighestInService(Pic8259& pic) {
  uint8_t highest = HighestBit(pic.inService);
  if (highest != kNoIrq) pic.inService &= static_cast<uint8_t>(~(1 << highest));
}

Pic8259& ChipAt(InterruptControllers& pics, uint16_t port) {
  return (port & 0x80) ? pics.slave : pics.master;
}

void Command(Pic8259& pic, uint8_t value) {
  if (value & 0x10) {  // ICW1: start of initialisation
    pic.initStep = 2;
    pic.single = (value & 0x02) != 0;
    pic.expectIcw4 = (value & 0x01) != 0;
    pic.requests = pic.inService = 0;
    pic.mask = 0;
    pic.readInService = false;
    return;
  }
  if (value & 0x08) {  // OCW3
    if (value & 0x02) pic.readInService = (value & 0x01) != 0;
    return;
  }
  // OCW2
  switch (value & 0xE0) {
    case 0x20:  // non-specific EOI
      ClearHighestInService(pic);
      break;
    case 0x60:  // specific EOI
      pic.inService &= static_cast<uint8_t>(~(1 << (value & 7)));
      break;
    default:
      break;  // rotation and priority setting are not used on a PC
  }
}

void Data(Pic8259& pic, uint8_t value) {
  switch (pic.initStep) {
    case 0:  // OCW1
      pic.mask = value;
      break;
    case 2:  // ICW2: the vector of input 0
      pic.vectorBase = static_cast<uint8_t>(value & 0xF8);
      pic.initStep = pic.single ? (pic.expectIcw4 ? 4 : 0) : 3;
      break;
    case 3:  // ICW3: the cascade wiring, fixed on a PC
      pic.initStep = pic.expectIcw4 ? 4 : 0;
      break;
    default:  // ICW4: 8086 mode, normal EOI
      pic.initStep = 0;
      break;
  }
}

}  // namespace

void ResetInterruptControllers(InterruptControllers& pics) {
  pics = InterruptControllers();
  pics.master.vectorBase = 0x08;
  pics.slave.vectorBase = 0x70;
  pics.master.mask = static_cast<uint8_t>(~kCascadeBit);
  pics.slave.mask = 0xFF;
}

uint8_t InterruptControllerRead(InterruptControllers& pics, uint16_t port) {
  Pic8259& pic = ChipAt(pics, port);
  switch (port & 1) {
    case 0:
      return pic.readInService ? pic.inService : pic.requests;
    default:
      return pic.mask;
  }
}

void InterruptControllerWrite(InterruptControllers& pics, uint16_t port, uint8_t value) {
  Pic8259& pic = ChipAt(pics, port);
  switch (port & 1) {
    case 0:
      Command(pic, value);
      break;
    default:
      Data(pic, value);
      break;
  }
  UpdateCascade(pics);
}

void SetIrqInput(InterruptControllers& pics, uint8_t irq, bool high) {
  if (irq >= 16) return;
  if (irq >= 8)
    DriveInput(pics.slave, static_cast<uint8_t>(1 << (irq - 8)), high);
  else if (irq != 2)  // IRQ 2 is the cascade; on an AT bus its pin is IRQ 9
    DriveInput(pics.master, static_cast<uint8_t>(1 << irq), high);
  UpdateCascade(pics);
}

bool AcknowledgeInterrupt(InterruptControllers& pics, uint8_t* irq, uint8_t* vector) {
  uint8_t request = DeliverableRequest(pics.master);
  if (request == kNoIrq) return false;
  uint8_t bit = static_cast<uint8_t>(1 << request);
  pics.master.requests &= static_cast<uint8_t>(~bit);
  pics.master.inService |= bit;
  if (request != 2) {
    *irq = request;
    *vector = static_cast<uint8_t>(pics.master.vectorBase + request);
    UpdateCascade(pics);
    return true;
  }
  uint8_t slaveRequest = DeliverableRequest(pics.slave);
  if (slaveRequest == kNoIrq)
    slaveRequest = 7;  // withdrawn: the slave answers with its lowest vector
  else {
    uint8_t slaveBit = static_cast<uint8_t>(1 << slaveRequest);
    pics.slave.requests &= static_cast<uint8_t>(~slaveBit);
    pics.slave.inService |= slaveBit;
  }
  *irq = static_cast<uint8_t>(8 + slaveRequest);
  *vector = static_cast<uint8_t>(pics.slave.vectorBase + slaveRequest);
  UpdateCascade(pics);
  return true;
}

void EndOfInterrupt(InterruptControllers& pics, bool slave) {
  ClearHighestInService(slave ? pics.slave : pics.master);
  UpdateCascade(pics);
}

}  // namespace host
}  // namespace platform
