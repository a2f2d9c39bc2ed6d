// What every fuzz target shares: a reader that takes the fuzzer's bytes as
// the choices of one run (an exhausted input reads as zeros, so every input
// is a complete run), and the check that stops the run with a message when
// an oracle finds a fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Empty() const { return used_ >= size_; }
  size_t Left() const { return Empty() ? 0 : size_ - used_; }
  uint8_t Byte() { return Empty() ? 0 : data_[used_++]; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  bool Bit() { return (Byte() & 1) != 0; }
  // A number from `low` to `high`, both included.
  uint32_t Range(uint32_t low, uint32_t high) {
    // A span of 0 is the whole 32-bit range, which wraps around to it.
    uint32_t span = high - low + 1;
    uint32_t raw = span == 0 || span > 0x10000 ? (static_cast<uint32_t>(Word()) << 16 | Word())
                   : span > 0x100              ? Word()
                                               : Byte();
    return span == 0 ? raw : low + raw % span;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t used_ = 0;
};

// An oracle's finding: the message on stderr, then abort(), which libFuzzer
// reports as a crash and saves the input.
#define FUZZ_CHECK(condition, ...)                                                       \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "fuzz oracle: %s (%s:%d): ", #condition, __FILE__, __LINE__); \
      std::fprintf(stderr, __VA_ARGS__);                                                 \
      std::fprintf(stderr, "\n");                                                        \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
