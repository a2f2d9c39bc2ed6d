// The heap in extended memory: the pages the loader mapped past the stack,
// handed out first fit in 8-byte units. Free blocks form a list in address
// order and merge with their neighbours when freed, so FreeMem of everything
// gives back one block.
#include "platform/dos32/dos32_platform.h"
#include "platform/runtime.h"

namespace platform {
namespace {

constexpr uint32_t kUnit = 8;

// Kept in the first bytes of every free block.
struct FreeBlock {
  FreeBlock* next;  // in address order, null at the end
  uint32_t size;    // bytes, a multiple of kUnit
};

FreeBlock* freeList = nullptr;
HeapErrorHook heapHook = nullptr;

uint32_t RoundedSize(uint16_t size) {
  uint32_t rounded = (static_cast<uint32_t>(size) + kUnit - 1) & ~(kUnit - 1);
  return rounded == 0 ? kUnit : rounded;
}

uint8_t* Bytes(FreeBlock* block) { return reinterpret_cast<uint8_t*>(block); }

void* TakeFirstFit(uint32_t size) {
  for (FreeBlock** link = &freeList; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < size) continue;
    if (block->size == size) {
      *link = block->next;
    } else {
      FreeBlock* rest = reinterpret_cast<FreeBlock*>(Bytes(block) + size);
      rest->next = block->next;
      rest->size = block->size - size;
      *link = rest;
    }
    return block;
  }
  return nullptr;
}

}  // namespace

namespace dos32 {

void StartHeap(uint32_t start, uint32_t end) {
  start = (start + kUnit - 1) & ~(kUnit - 1);
  end &= ~(kUnit - 1);
  freeList = nullptr;
  if (end <= start) return;
  freeList = reinterpret_cast<FreeBlock*>(static_cast<uintptr_t>(start));
  freeList->next = nullptr;
  freeList->size = end - start;
}

}  // namespace dos32

void SetHeapErrorHook(HeapErrorHook hook) { heapHook = hook; }

void* GetMem(uint16_t size) {
  uint32_t rounded = RoundedSize(size);
  for (;;) {
    void* block = TakeFirstFit(rounded);
    if (block != nullptr) return block;
    int answer = heapHook ? heapHook(size) : 0;
    if (answer == 1) return nullptr;
    if (answer != 2) RunError(203);
  }
}

void FreeMem(void* block, uint16_t size) {
  if (block == nullptr) return;
  FreeBlock* freed = static_cast<FreeBlock*>(block);
  // Find the free neighbours before and after the block.
  FreeBlock* previous = nullptr;
  FreeBlock* next = freeList;
  while (next != nullptr && next < freed) {
    previous = next;
    next = next->next;
  }
  freed->size = RoundedSize(size);
  freed->next = next;
  if (next != nullptr && Bytes(freed) + freed->size == Bytes(next)) {
    freed->size += next->size;
    freed->next = next->next;
  }
  if (previous == nullptr) {
    freeList = freed;
  } else {
    previous->next = freed;
    if (Bytes(previous) + previous->size == Bytes(freed)) {
      previous->size += freed->size;
      previous->next = freed->next;
    }
  }
}

}  // namespace platform
