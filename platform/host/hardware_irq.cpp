// Hardware-interrupt hookup on the host. (First cut: links; the stubs and
// delivery through the emulated interrupt controllers follow.)
#include "platform/hardware_irq.h"

namespace platform {

bool HookIrq(uint8_t irq, uint8_t vector, IrqHandler handler, void* context, IrqHook* hook) {
  hook->hooked = false;
  return false;
}

void UnhookIrq(IrqHook* hook) {}

}  // namespace platform
