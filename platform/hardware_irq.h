// Hardware interrupts: the platform owns the entry stubs through which an
// IRQ reaches the kit. On DOS a stub saves the registers, loads the program's
// data segment, switches to a stack of its own in that segment, calls the
// handler with the context it was hooked with, sends the end-of-interrupt to
// the 8259 controllers the IRQ needs (the second one and then the first for
// IRQ 8 to 15, the first alone for 0 to 7) and returns with IRET. On the host
// the handler runs on the program's thread when the emulated interrupt
// controller delivers the IRQ: after a port access, when the interrupt flag
// is turned on again, and inside the platform's waits.
//
// A handler runs with interrupts disabled and must return: it must not halt
// the program, raise a run-time error or wait for anything that another
// interrupt would bring.
#pragma once
#include "platform/machine.h"

namespace platform {

typedef void (*IrqHandler)(void* context);

// How many IRQs may be hooked at once: the platform's entry stubs, numbered
// 1..kIrqStubCount as the kit numbers its interrupt entries.
constexpr uint8_t kIrqStubCount = 8;

// What HookIrq took over, so that UnhookIrq can put it back.
struct IrqHook {
  uint8_t irq;     // 0..15
  uint8_t vector;  // the vector the stub was put in
  uint8_t stub;    // the stub in use, 1..kIrqStubCount
  bool hooked;
  FarPointer entryAddress;    // the stub's far address, now in the vector
  FarPointer previousVector;  // the vector as it was before the hook
  bool previouslyMasked;      // the IRQ's bit in its controller's mask register
};

// Binds a free entry stub to `handler` and `context` for `irq` (which decides
// the end-of-interrupt), records `vector` (normally IrqVector(irq)) with its
// current handler and the IRQ's mask bit in `hook`, and points the vector at
// the stub, with interrupts disabled. The mask is left as it is: the caller unmasks the
// IRQ when its device is ready. False (and `hook` not hooked) when every stub
// is in use.
bool HookIrq(uint8_t irq, uint8_t vector, IrqHandler handler, void* context, IrqHook* hook);

// Puts back the vector and the mask bit recorded in `hook` and frees its
// stub, with interrupts disabled. Nothing happens for a hook not hooked.
void UnhookIrq(IrqHook* hook);

// The IRQ's bit in its 8259 controller's mask register (21h for IRQ 0-7,
// A1h for 8-15): a masked IRQ's requests wait at the controller. Each reads
// or changes that one bit, with interrupts disabled.
bool IrqMasked(uint8_t irq);
void MaskIrq(uint8_t irq, bool masked);
// The first controller's input the second one reaches the processor
// through: an IRQ of 8 to 15 is taken only while this one is unmasked too.
constexpr uint8_t kCascadeIrq = 2;

// The vector number of an IRQ on a PC: 08h-0Fh for IRQ 0-7, 70h-77h for 8-15.
inline uint8_t IrqVector(uint8_t irq) { return static_cast<uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + irq - 8); }
// The IRQ of a vector: IrqVector backwards, for 08h-0Fh and 70h-77h.
inline uint8_t VectorIrq(uint8_t vector) {
  return static_cast<uint8_t>(vector <= 0x0F ? vector - 0x08 : vector - 0x70 + 8);
}

}  // namespace platform
