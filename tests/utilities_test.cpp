// The kit's text, number, file and memory routines.
#include "kit/base/utilities.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/host/host_runtime.h"
#include "platform/host/host_screen.h"
#include "platform/runtime.h"
#include "support/temp_dir.h"

namespace {

// Runs the kit's routines over tables of inputs and expected results. Str copies a view into a
// std::string that the test library can compare and print; ViewOf goes the other way without
// copying. The file tests work in a temporary directory made anew for each test. The heap tests
// run a function as a program through RunProgram and read its results from a global afterwards.
// File mode, clock and heap limit outlast a single call, so a test that needs one sets it first.
std::string Str(TextView text) { return std::string(text.chars, text.length); }
// The view borrows the string's characters, so the string must outlive it; a temporary lasts to
// the end of the full expression, enough for one call. Keep to 255 characters: the cast would turn
// a size of 256 into 0.
TextView ViewOf(const std::string& s) { return TextView{s.data(), static_cast<uint8_t>(s.size())}; }

TEST(IntToText, DigitsSignAndWidth) {
  struct Case {
    int32_t value;
    // A least width, the sign counted: 42 in 5 gets three spaces, -7 in 3 gets one, and 123 in 2
    // keeps all its digits.
    uint8_t width;
    const char* expected;
  } cases[] = {
      {-5, 0, "-5"},
      {42, 5, "   42"},
      {0, 0, "0"},
      {-7, 3, " -7"},
      {123, 2, "123"},
      {2147483647, 0, "2147483647"},
      {INT32_MIN, 0, "-2147483648"},
  };
  for (const Case& c : cases) EXPECT_EQ(Str(IntToText(c.value, c.width)), c.expected) << c.value;
}

TEST(IntToText, WideFieldIsCutAtCapacity) {
  Text text = IntToText(7, 255);
  EXPECT_EQ(text.length, 255);
  EXPECT_EQ(text.chars[254], '7');
  EXPECT_EQ(text.chars[0], ' ');
}

TEST(TextToInt, ReadsDecimalAndHexOrGivesZero) {
  struct Case {
    const char* text;
    // The value keeps its low 16 bits, read as signed: 70000 - 65536 gives 4464, 32768 gives
    // -32768 and $FFFF gives -1. Spaces in front are skipped, while one after the digits makes the
    // result 0.
    int16_t expected;
  } cases[] = {
      {"", 0},       {"x", 0},        {"5x", 0},         {" 12", 12},       {"$1F", 31},
      {"$ff", 255},  {"-12", -12},    {"+7", 7},         {"   -300", -300}, {"12 ", 0},
      {"1 2", 0},    {"-", 0},        {"$", 0},          {"$G", 0},         {"++1", 0},
      {"$FFFF", -1}, {"70000", 4464}, {"32768", -32768}, {"0009", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToInt(View(c.text)), c.expected) << '"' << c.text << '"';
}

// A view of a string runs to its NUL, and stops at a text's 255 characters.
TEST(View, RunsToTheNulAtMost255Characters) {
  // 256 and 300 tell stopping from wrapping: cut to eight bits they would give 0 and 44.
  for (size_t length : {0, 1, 7, 254, 255, 256, 300}) {
    std::string text(length, 'v');
    TextView view = View(text.c_str());
    EXPECT_EQ(view.chars, text.c_str());
    EXPECT_EQ(view.length, std::min<size_t>(length, 255)) << length;
  }
}

// Every length up to 40, the character at every place and at none, and
// characters from the top half (a char below zero), NUL and 0xFF among
// others: always the first place, as a byte-by-byte look gives it.
TEST(FindChar, FirstPlaceAtAnyLengthAndAlignment) {
  const char kSought[] = {
      '@', '|', 0, static_cast<char>(0xFF), static_cast<char>(0x80), static_cast<char>(0x7F)};
  char buffer[48];
  for (char sought : kSought) {
    for (int length = 0; length <= 40; ++length) {
      for (int place = -1; place < length; ++place) {
        // Four starts in a row meet every alignment to a four-byte word, wherever the buffer
        // itself lies.
        for (int offset = 0; offset < 4; ++offset) {
          for (bool another : {false, true}) {
            char* chars = buffer + offset;
            // Bytes that differ from the sought one by a single bit around it.
            for (int i = 0; i < length; ++i) chars[i] = static_cast<char>(sought ^ (1 << (i % 8)));
            if (place >= 0) chars[place] = sought;
            if (another && place >= 0 && place + 3 < length) chars[place + 3] = sought;  // a later one
            TextView text{chars, static_cast<uint8_t>(length)};
            ASSERT_EQ(FindChar(text, sought), place)
                << "char " << int(static_cast<uint8_t>(sought)) << ", length " << length << ", offset "
                << offset << ", another " << another;
          }
        }
      }
    }
  }
}

TEST(TwoDigitText, PadsSingleDigits) {
  struct Case {
    uint16_t n;
    const char* expected;
  } cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {59, "59"}, {123, "123"}, {65535, "65535"}};
  for (const Case& c : cases) EXPECT_EQ(Str(TwoDigitText(c.n)), c.expected) << c.n;
}

TEST(LeftText, FirstCharactersOrWholeText) {
  EXPECT_EQ(Str(LeftText(View("Wednesday"), 3)), "Wed");
  EXPECT_EQ(Str(LeftText(View("ab"), 3)), "ab");
  EXPECT_EQ(Str(LeftText(View("abc"), 0)), "");
}

TEST(UpperText, OnlyLettersAToZChange) {
  // The backquote and the brace are the ASCII neighbours of a and z, so a range one too wide would
  // change them; the two bytes above 7Fh must pass unchanged too.
  const std::string input = "az AZ`{09\x82\xE1!";
  EXPECT_EQ(Str(UpperText(ViewOf(input))), "AZ AZ`{09\x82\xE1!");
}

TEST(InRange, InclusiveUnsignedBounds) {
  struct Case {
    // As signed numbers 65535 would be -1 and fall outside 0..65535, so that row passes only with
    // an unsigned comparison.
    uint16_t value, low, high;
    bool expected;
  } cases[] = {
      {5, 5, 5, true},          {0, 1, 10, false}, {10, 1, 10, true},
      {11, 1, 10, false},       {1, 1, 10, true},  {65535, 0, 65535, true},
      {40000, 1, 30000, false}, {3, 10, 1, false},  // an empty range holds nothing
  };
  for (const Case& c : cases)
    EXPECT_EQ(InRange(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
}

TEST(SetShareMode, ReadWriteAccessWithSharingMode) {
  struct Case {
    bool othersMayRead, othersMayWrite;
    // The low digit 2 is read/write access; the high digit is the DOS sharing mode: 4 denies
    // nothing, 3 reading, 2 writing, 1 both.
    uint8_t expected;
  } cases[] = {{true, true, 0x42}, {true, false, 0x22}, {false, true, 0x32}, {false, false, 0x12}};
  for (const Case& c : cases) {
    platform::SetFileMode(2);
    SetShareMode(c.othersMayRead, c.othersMayWrite);
    EXPECT_EQ(platform::GetFileMode(), c.expected) << c.othersMayRead << c.othersMayWrite;
  }
  platform::SetFileMode(2);
}

TEST(Pause, WaitsThroughTheCalibratedDelay) {
  platform::host::SetFixedClock(1997, 1, 5, 12, 0, 0, 0);
  uint64_t before = platform::host::VirtualMilliseconds();
  Pause(250);
  EXPECT_EQ(platform::host::VirtualMilliseconds() - before, 250u);
}

class FileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("exists");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    // Files go first, then SUB, then the directory, since rmdir removes only empty ones. Where SUB
    // was never made its rmdir just fails, which is ignored.
    for (const std::string& path : created_) std::remove(path.c_str());
    rmdir((dir_ + "/SUB").c_str());
    rmdir(dir_.c_str());
  }
  void CreateFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr) << path;
    std::fclose(f);
    created_.push_back(path);
  }
  // A file name that makes the whole path exactly `length` characters.
  std::string PathOfLength(size_t length) {
    // The directory and its slash must not be longer than `length`, because the subtraction below
    // is unsigned and would wrap.
    std::string path = dir_ + "/";
    path += std::string(length - path.size(), 'F');
    return path;
  }
  std::string dir_;
  std::vector<std::string> created_;
};

TEST_F(FileExistsTest, FilesButNotDirectoriesOrMissingNames) {
  CreateFile(dir_ + "/NODE.DAT");
  ASSERT_EQ(mkdir((dir_ + "/SUB").c_str(), 0755), 0);
  EXPECT_TRUE(FileExists(ViewOf(dir_ + "/NODE.DAT")));
  EXPECT_TRUE(FileExists(ViewOf(dir_ + "\\node.dat")));  // DOS separators, any case
  EXPECT_FALSE(FileExists(ViewOf(dir_ + "/SUB")));
  EXPECT_FALSE(FileExists(ViewOf(dir_ + "/MISSING.DAT")));
  EXPECT_FALSE(FileExists(ViewOf(dir_ + "/NOPATH/NODE.DAT")));
  EXPECT_FALSE(FileExists(View("")));
}

TEST_F(FileExistsTest, NameIsCutAt79Characters) {
  // Characters past the 79th are never looked at ...
  std::string exact = PathOfLength(79);
  CreateFile(exact);
  EXPECT_TRUE(FileExists(ViewOf(exact + "IGNORED")));
  // ... so a file whose name needs the 80th cannot be found.
  std::string longer = PathOfLength(80);
  // The first 79 characters of the longer path are this very name, so the cut name would be found
  // if the file stayed.
  std::remove(exact.c_str());
  CreateFile(longer);
  EXPECT_FALSE(FileExists(ViewOf(longer)));
}

// The heap tests run as a program, so the run time's heap and its failure
// hook start fresh.
struct HeapOutcome {
  bool first, second, afterFree;
  void* failed;
  void* freed;
  bool whole;
};
HeapOutcome heapOutcome;

void ExhaustTheHeap() {
  InstallHeapFailurePolicy();
  platform::host::SetHeapLimit(100);
  void* a = nullptr;
  // Starting from a non-null value shows that the failed call itself writes the null.
  void* b = reinterpret_cast<void*>(1);
  heapOutcome.first = AllocBlock(a, 60);
  heapOutcome.second = AllocBlock(b, 60);
  heapOutcome.failed = b;
  FreeBlock(a, 60);
  heapOutcome.freed = a;
  FreeBlock(a, 60);  // already null: must not give the bytes back twice
  heapOutcome.afterFree = AllocBlock(b, 60);
  FreeBlock(b, 60);
  void* all = nullptr;
  void* more = nullptr;
  // The whole 100 must be free again and not a byte more: had the second FreeBlock counted, the
  // extra byte could still fit.
  heapOutcome.whole = AllocBlock(all, 100) && !AllocBlock(more, 1);
  FreeBlock(all, 100);
  platform::host::SetHeapLimit(-1);
}

TEST(HeapBlocks, ExhaustionGivesNullUnderThePolicy) {
  const char* argv[] = {"C:\\TEST.EXE", nullptr};
  heapOutcome = HeapOutcome{};
  EXPECT_EQ(platform::host::RunProgram(ExhaustTheHeap, 1, argv), 0);
  EXPECT_TRUE(heapOutcome.first);
  EXPECT_FALSE(heapOutcome.second);
  EXPECT_EQ(heapOutcome.failed, nullptr);
  EXPECT_EQ(heapOutcome.freed, nullptr);
  EXPECT_TRUE(heapOutcome.afterFree);
  EXPECT_TRUE(heapOutcome.whole);
}

void ExhaustWithoutPolicy() {
  platform::host::SetHeapLimit(10);
  void* block = nullptr;
  AllocBlock(block, 20);
}

TEST(HeapBlocks, WithoutThePolicyExhaustionIsARunTimeError) {
  const char* argv[] = {"C:\\TEST.EXE", nullptr};
  EXPECT_EQ(platform::host::RunProgram(ExhaustWithoutPolicy, 1, argv), 203);
  // The run ends at the failing allocation with run-time error 203, heap overflow, so the limit is
  // put back here rather than in the program.
  platform::host::SetHeapLimit(-1);
}

}  // namespace
