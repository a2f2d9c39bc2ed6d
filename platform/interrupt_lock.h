// A scope with interrupts disabled: the lock saves the processor's flags and
// clears the interrupt flag when it is made, and puts the saved flag back
// when the scope ends, so a caller that already had interrupts off keeps
// them off. Sections that share fields with an interrupt service hold one
// for as long as those fields must change together.
#pragma once
#include "platform/machine.h"

namespace platform {

class InterruptLock {
 public:
  InterruptLock() : savedFlags_(DisableInterrupts()) {}
  ~InterruptLock() { RestoreFlags(savedFlags_); }
  InterruptLock(const InterruptLock&) = delete;
  InterruptLock& operator=(const InterruptLock&) = delete;

  // The processor's flags as they were before the lock.
  uint16_t SavedFlags() const { return savedFlags_; }

 private:
  uint16_t savedFlags_;
};

}  // namespace platform
