// The slot each hardware-interrupt entry of both DOS platforms calls
// through, in the layout their irq_entries.S read: stub n calls
// handler(context) of slot n - 1.
#pragma once
#include <stdint.h>

#include "platform/common/irq_stubs.h"

struct DosIrqSlot {
  platform::IrqHandler handler;
  void* context;
  uint8_t irq;
  bool inUse;
  uint8_t reserved[6];
};
static_assert(sizeof(DosIrqSlot) == 16, "irq_entries.S expects 16-byte slots");
