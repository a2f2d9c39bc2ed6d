// The heap: the data segment between the end of .bss and the stack, handed
// out first fit in 8-byte units. Free blocks form a list in address order
// and merge with their neighbours when freed, so FreeMem of everything gives
// back one block.
#include "platform/dos/dos_platform.h"
#include "platform/runtime.h"

namespace platform {
namespace {

constexpr uint16_t kUnit = 8;

// Kept in the first bytes of every free block.
struct FreeBlock {
  uint16_t next;  // offset of the next free block, 0 at the end
  uint16_t size;  // bytes, a multiple of kUnit
};

uint16_t freeList = 0;
HeapErrorHook heapHook = nullptr;

FreeBlock* At(uint16_t offset) { return reinterpret_cast<FreeBlock*>(static_cast<uintptr_t>(offset)); }

// The size in units, rounded up; 0 when the request is larger than a segment.
uint16_t RoundedSize(uint16_t size) {
  uint32_t rounded = (static_cast<uint32_t>(size) + kUnit - 1) & ~static_cast<uint32_t>(kUnit - 1);
  if (rounded == 0) rounded = kUnit;
  return rounded > 0xFFF8 ? 0 : static_cast<uint16_t>(rounded);
}

void* TakeFirstFit(uint16_t size) {
  uint16_t* link = &freeList;
  while (*link != 0) {
    FreeBlock* block = At(*link);
    if (block->size >= size) {
      uint16_t offset = *link;
      if (block->size == size) {
        *link = block->next;
      } else {
        uint16_t restOffset = static_cast<uint16_t>(offset + size);
        FreeBlock* rest = At(restOffset);
        rest->next = block->next;
        rest->size = static_cast<uint16_t>(block->size - size);
        *link = restOffset;
      }
      return At(offset);
    }
    link = &block->next;
  }
  return nullptr;
}

}  // namespace

namespace dos {
void StartHeap(uint16_t start, uint16_t end) {
  start = static_cast<uint16_t>((start + kUnit - 1) & ~(kUnit - 1));
  end = static_cast<uint16_t>(end & ~(kUnit - 1));
  freeList = 0;
  if (end <= start) return;
  freeList = start;
  At(start)->next = 0;
  At(start)->size = static_cast<uint16_t>(end - start);
}
}  // namespace dos

void SetHeapErrorHook(HeapErrorHook hook) { heapHook = hook; }

void* GetMem(uint16_t size) {
  uint16_t rounded = RoundedSize(size);
  for (;;) {
    void* block = rounded != 0 ? TakeFirstFit(rounded) : nullptr;
    if (block != nullptr) return block;
    int answer = heapHook ? heapHook(size) : 0;
    if (answer == 1) return nullptr;
    if (answer != 2) RunError(203);
  }
}

void FreeMem(void* block, uint16_t size) {
  uint16_t rounded = RoundedSize(size);
  if (block == nullptr || rounded == 0) return;
  uint16_t offset = dos::OffsetOf(block);
  // Find the free neighbours before and after the block.
  uint16_t previous = 0;
  uint16_t next = freeList;
  while (next != 0 && next < offset) {
    previous = next;
    next = At(next)->next;
  }
  FreeBlock* freed = At(offset);
  freed->size = rounded;
  freed->next = next;
  if (next != 0 && static_cast<uint16_t>(offset + rounded) == next) {
    freed->size = static_cast<uint16_t>(freed->size + At(next)->size);
    freed->next = At(next)->next;
  }
  if (previous == 0) {
    freeList = offset;
  } else {
    FreeBlock* before = At(previous);
    before->next = offset;
    if (static_cast<uint16_t>(previous + before->size) == offset) {
      before->size = static_cast<uint16_t>(before->size + freed->size);
      before->next = freed->next;
    }
  }
}

}  // namespace platform
