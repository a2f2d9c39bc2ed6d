// A fixed ring of `Capacity` items, oldest first: the host devices' FIFOs and
// buffers. Empty and full are told apart by the count. Push on a full ring
// and Front or Pop on an empty one are the caller's to avoid.
#pragma once
#include <cstdint>

namespace platform {
namespace host {

template <typename T, uint16_t Capacity>
struct Ring {
  T items[Capacity] = {};
  uint16_t head = 0;
  uint16_t count = 0;

  uint16_t Count() const { return count; }
  bool Empty() const { return count == 0; }
  bool Full() const { return count == Capacity; }
  // The item `n` places after the oldest.
  const T& At(uint16_t n) const { return items[(head + n) % Capacity]; }
  const T& Front() const { return items[head]; }
  void Push(const T& item) {
    items[(head + count) % Capacity] = item;
    ++count;
  }
  T Pop() {
    T item = items[head];
    head = static_cast<uint16_t>((head + 1) % Capacity);
    --count;
    return item;
  }
  void Clear() { head = count = 0; }
};

}  // namespace host
}  // namespace platform
