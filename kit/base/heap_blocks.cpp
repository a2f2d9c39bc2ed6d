// Heap blocks that never end the program: with the failure policy in place a
// request the heap cannot meet comes back as null, and the caller reports it.
#include "kit/base/utilities.h"
#include "platform/runtime.h"

namespace {

// Answers of the heap's failure hook.
const int kHeapReturnNull = 1;
const int kHeapTryAgain = 2;

// A request of size 0 asks for nothing, so it is tried again rather than
// reported as a failure; every other failed request gives null.
int HeapFailurePolicy(uint16_t size) { return size != 0 ? kHeapReturnNull : kHeapTryAgain; }

}  // namespace

void InstallHeapFailurePolicy() { platform::SetHeapErrorHook(HeapFailurePolicy); }

bool AllocBlock(void*& block, uint16_t size) {
  block = platform::GetMem(size);
  return block != nullptr;
}

void FreeBlock(void*& block, uint16_t size) {
  if (block == nullptr) return;
  platform::FreeMem(block, size);
  block = nullptr;
}
