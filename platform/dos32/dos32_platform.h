// What the 32-bit DOS implementation's files share: the loader's interface
// record (its layout is the one loader.S lays out), real-mode calls through
// it and the transfer buffer below 1 MiB, and the start-up code's symbols.
#pragma once
#include "platform/machine.h"
#include "platform/types.h"

namespace platform {
namespace dos32 {

// Filled by the loader, which hands its linear address to the program at
// entry. Far entries are offset and selector of the loader's 32-bit code.
struct LoaderInterface {
  uint32_t callOffset;  // a real-mode interrupt with `registers`
  uint16_t callSelector;
  uint16_t pspSegment;
  uint32_t exitOffset;  // the end of the program, AL the exit code
  uint32_t transferLinear;
  uint16_t transferSegment;  // the transfer buffer at transferSegment:0
  uint16_t transferSize;
  uint32_t idtLinear;
  uint32_t heapStart;  // the program's memory past its stack
  uint32_t heapEnd;
  uint32_t faultHook;  // where processor exceptions go; 0: the loader reports them
  uint8_t mode;        // kModeVcpi, kModeXms or kModeRaw
  uint8_t breakCount;  // Ctrl-Break seen in real mode, counted by the loader
  uint16_t codeSelector;
  Registers registers;  // in and out of a real-mode call
  uint8_t number;       // its interrupt
  uint8_t reserved;
  uint16_t loaderSegment;
  uint8_t masterBase;  // the interrupt controllers' first vectors
  uint8_t slaveBase;
  uint16_t upEntries;      // the real-mode IRQ entries, kUpEntryStride apart
  uint32_t irqEntries[8];  // the program's protected-mode entries they go up to
};
constexpr uint16_t kUpEntryStride = 8;
static_assert(sizeof(Registers) == 20, "loader.S expects 20 bytes of registers");
static_assert(__builtin_offsetof(LoaderInterface, registers) == 40, "loader.S layout");
static_assert(__builtin_offsetof(LoaderInterface, masterBase) == 64, "loader.S layout");
static_assert(__builtin_offsetof(LoaderInterface, irqEntries) == 68, "loader.S layout");

constexpr uint8_t kModeVcpi = 1;
constexpr uint8_t kModeXms = 2;
constexpr uint8_t kModeRaw = 3;  // the BIOS's extended memory, no XMS driver

constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kInterruptFlag = 0x0200;

// The loader's record (set by the start-up code).
LoaderInterface& Loader();

// Real-mode interrupt `number` with `registers` in and out.
void RealModeInterrupt(uint8_t number, Registers& registers);

// A linear address of the first megabyte as a pointer (flat segments).
inline volatile uint8_t* LowMemory(uint32_t linear) { return reinterpret_cast<volatile uint8_t*>(linear); }
inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The transfer buffer's bytes (at least 16 KiB).
inline uint8_t* TransferBuffer() { return reinterpret_cast<uint8_t*>(Loader().transferLinear); }

// The heap's bounds, set once before the program's main logic runs.
void StartHeap(uint32_t start, uint32_t end);

// After the real-mode vector `vector` was set to `handler`: the
// protected-mode gate of an IRQ vector follows it, to the program's entry
// of a hooked IRQ's stub, or back to the loader's (which reflects the IRQ
// to real mode).
void FollowVector(uint8_t vector, FarPointer handler);

}  // namespace dos32
}  // namespace platform
