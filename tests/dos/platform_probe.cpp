// A DOS test program for the platform layer itself, run in DOSBox by
// platform_probe_test.cpp. Its first argument names a scenario; each writes
// what it saw as "name value" lines to PROBE.TXT in the current directory.
// Freestanding like the kit: no C++ library.
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/hardware_irq.h"
#include "platform/machine.h"
#include "platform/runtime.h"
#include "platform/screen.h"
#include "platform/tick.h"

namespace {

using namespace platform;

FileHandle out;
bool outOpen = false;

void Put(const char* text, uint16_t length) {
  uint16_t done;
  if (outOpen) DosWrite(out, text, length, &done);
}
void Put(const char* text) {
  uint16_t n = 0;
  while (text[n]) ++n;
  Put(text, n);
}
void PutNumber(uint32_t value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) Put(&digits[--n], 1);
}
void Line(const char* name, uint32_t value) {
  Put(name);
  Put(" ");
  PutNumber(value);
  Put("\r\n");
}
void Line(const char* name, const char* text, uint16_t length) {
  Put(name);
  Put(" ");
  Put(text, length);
  Put("\r\n");
}

bool Same(const char* a, uint16_t length, const char* b) {
  for (uint16_t i = 0; i < length; ++i)
    if (b[i] != a[i]) return false;
  return b[length] == 0;
}

void OpenResults() { outOpen = DosCreate("PROBE.TXT", 9, &out) == 0; }

// --- ARGS: every argument as the program got it -----------------------------
void Args() {
  Line("count", static_cast<uint32_t>(ArgCount()));
  char text[130];
  uint16_t length;
  for (int i = 0; GetArg(i, text, sizeof text, &length); ++i) Line(i == 0 ? "arg0" : "arg", text, length);
  // Cut at the capacity.
  if (GetArg(1, text, 2, &length)) Line("cut", text, length);
  Line("past", GetArg(ArgCount() + 1, text, sizeof text, &length) ? 1 : 0);
}

// --- ENV: the entries that start with PROBE_ --------------------------------
void Env() {
  char text[300];
  uint16_t length;
  for (int i = 0; GetEnvEntry(i, text, sizeof text, &length); ++i)
    if (length >= 6 && Same(text, 6, "PROBE_")) Line("env", text, length);
}

// --- DIVIDE: a division by zero in the main logic ---------------------------
ExitStep displaced;
void ReportInExitStep() {
  Line("exitcode", static_cast<uint16_t>(GetExitCode()));
  Line("pending", GetErrorAddress() != 0 ? 1 : 0);
  SetExitStep(displaced);
}
volatile uint32_t zero = 0;
void Divide() {
  displaced = GetExitStep();
  SetExitStep(ReportInExitStep);
  volatile uint32_t quotient = 1000 / zero;
  Line("survived", quotient);
}

// --- CHAIN: steps newest first; a halt inside a step ends only that step ---
ExitStep firstDisplaced, secondDisplaced;
void FirstStep() {
  Line("first", static_cast<uint16_t>(GetExitCode()));
  SetExitStep(firstDisplaced);
}
void SecondStep() {
  Line("second", static_cast<uint16_t>(GetExitCode()));
  SetExitStep(secondDisplaced);
  Halt(9);
  Line("after-halt", 1);
}
void Chain() {
  firstDisplaced = GetExitStep();
  SetExitStep(FirstStep);
  secondDisplaced = GetExitStep();
  SetExitStep(SecondStep);
  Halt(5);
}

// --- RUNERROR: a run-time error no step reports ------------------------------
void RunErrorScenario() { RunError(201); }

// --- HEAP: the hook's answers and blocks merged again when freed ------------
uint16_t hookCalls = 0;
int ReturnNull(uint16_t) {
  ++hookCalls;
  return 1;
}
void* reserve = nullptr;
int FreeReserveAndRetry(uint16_t) {
  ++hookCalls;
  FreeMem(reserve, 4000);
  return 2;
}
void Heap() {
  SetHeapErrorHook(ReturnNull);
  void* big = GetMem(60000);
  Line("huge-null", big == nullptr ? 1 : 0);
  Line("hook-calls", hookCalls);
  // Take the heap in 1000-byte blocks, free them out of order, then one
  // block of nearly all of it must fit again.
  void* blocks[64];
  uint16_t count = 0;
  while (count < 64 && (blocks[count] = GetMem(1000)) != nullptr) ++count;
  Line("blocks-before-null", count > 4 ? 1 : 0);
  for (uint16_t i = 0; i < count; i += 2) FreeMem(blocks[i], 1000);
  for (uint16_t i = 1; i < count; i += 2) FreeMem(blocks[i], 1000);
  void* whole = GetMem(static_cast<uint16_t>(count * 1000u - 8));
  Line("merged", whole != nullptr ? 1 : 0);
  FreeMem(whole, static_cast<uint16_t>(count * 1000u - 8));
  // Two distinct blocks do not overlap.
  char* a = static_cast<char*>(GetMem(16));
  char* b = static_cast<char*>(GetMem(16));
  Line("apart", (a + 16 <= b || b + 16 <= a) ? 1 : 0);
  // Retry: with the heap full, a hook that frees a reserved block and
  // answers 2 gets the request met.
  reserve = GetMem(4000);
  while (GetMem(1000) != nullptr) {
  }
  hookCalls = 0;
  SetHeapErrorHook(FreeReserveAndRetry);
  Line("retried", GetMem(4000) != nullptr ? 1 : 0);
  Line("retry-hook-calls", hookCalls);
  // No hook: run-time error 203.
  SetHeapErrorHook(nullptr);
  GetMem(60000);
  Line("after-203", 1);
}

// --- FILES: DOS handle services and their I/O results -----------------------
void Files() {
  FileHandle h;
  uint16_t done;
  Line("create", DosCreate("DATA.BIN", 8, &h));
  Line("write", DosWrite(h, "ABCDEFGH", 8, &done));
  Line("written", done);
  Line("seek", DosSeek(h, 2));
  char buffer[8];
  Line("read", DosRead(h, buffer, 8, &done));
  Line("read-count", done);
  Line("read-text", buffer, done);
  Line("close", DosClose(h));
  Line("close-again", DosClose(h));
  Line("open-missing", DosOpen("NOSUCH.BIN", 10, kAccessRead, &h));
  Line("open-no-path", DosOpen("NODIR\\X.BIN", 11, kAccessRead, &h));
  // A name DOS cannot take whole (a NUL inside, more than 127 characters)
  // opens no other file: path not found.
  Line("open-nul-inside", DosOpen("DATA.BIN\0X", 10, kAccessRead, &h));
  char longName[200];
  for (uint16_t i = 0; i < sizeof longName; ++i) longName[i] = i < 8 ? "DATA.BIN"[i] : ' ';
  Line("open-too-long", DosOpen(longName, sizeof longName, kAccessRead, &h));
  Line("open-read", DosOpen("data.bin", 8, kAccessRead | kShareDenyWrite, &h));
  Line("write-read-only-handle", DosWrite(h, "X", 1, &done));
  DosClose(h);
  uint8_t attributes = 0;
  Line("attributes", DosGetAttributes("DATA.BIN", 8, &attributes));
  Line("directory-attr", DosGetAttributes("SUBDIR", 6, &attributes) == 0 ? attributes & kAttrDirectory : 99);
  Line("erase", DosErase("DATA.BIN", 8));
  Line("erase-again", DosErase("DATA.BIN", 8));
  // The run time's record files over the same services.
  RecordFile f;
  FileAssign(f, "RECORDS.BIN", 11);
  FileRewrite(f, 4);
  Line("rewrite", IoResult());
  FileBlockWrite(f, "1111222233334444", 4);
  Line("blockwrite", IoResult());
  FileSeek(f, 3);
  char record[4];
  FileBlockRead(f, record, 1);
  Line("record", record, 4);
  FileBlockRead(f, record, 1);
  Line("past-end", IoResult());
  FileClose(f);
  FileBlockRead(f, record, 1);
  Line("not-open", IoResult());
}

// --- TICK: monotonic and moving ----------------------------------------------
void Tick() {
  uint32_t first = TickCount();
  uint32_t last = first;
  bool monotonic = true;
  // Wait for at least two ticks to pass, giving the time slice away.
  while (TickCount() - first < 2) {
    uint32_t now = TickCount();
    if (now < last) monotonic = false;
    last = now;
    IdleUntilNextEvent();
  }
  Line("monotonic", monotonic ? 1 : 0);
  Line("moved", TickCount() - first >= 2 ? 1 : 0);
  // Midnight: the BIOS sets its count back to 0 (done here by hand, as the
  // emulator's BIOS does not); the monotonic tick keeps counting up.
  uint16_t flags = DisableInterrupts();
  WriteFarWord(0x0040, 0x006C, 0x00AE);
  WriteFarWord(0x0040, 0x006E, 0x0018);
  uint32_t beforeMidnight = TickCount();
  WriteFarWord(0x0040, 0x006C, 0x0001);
  WriteFarWord(0x0040, 0x006E, 0x0000);
  uint32_t afterMidnight = TickCount();
  RestoreFlags(flags);
  Line("over-midnight", afterMidnight > beforeMidnight ? 1 : 0);
  Line("over-midnight-step", afterMidnight - beforeMidnight);
}

// --- IRQ: the entry stubs, reached through their vectors ---------------------
struct Counter {
  uint16_t calls;
  uint16_t dataSegment;
};
void CountCall(void* context) {
  Counter* counter = static_cast<Counter*>(context);
  ++counter->calls;
  uint16_t ds;
  __asm__("movw %%ds, %0" : "=r"(ds));
  counter->dataSegment = ds;
}
void Irq() {
  uint16_t ds;
  __asm__("movw %%ds, %0" : "=r"(ds));
  Counter master{0, 0}, slave{0, 0};
  IrqHook masterHook, slaveHook;
  FarPointer before = GetVector(IrqVector(3));
  Line("hook-master", HookIrq(3, IrqVector(3), CountCall, &master, &masterHook) ? 1 : 0);
  Line("hook-slave", HookIrq(10, IrqVector(10), CountCall, &slave, &slaveHook) ? 1 : 0);
  Line("vector-is-stub", GetVector(IrqVector(3)) == masterHook.entryAddress ? 1 : 0);
  Line("previous-kept", masterHook.previousVector == before ? 1 : 0);
  // The stubs reached as a software interrupt from a foreign DS.
  Registers r{};
  r.ds = 0x0040;
  r.es = 0x0040;
  CallInterrupt(IrqVector(3), r);
  CallInterrupt(IrqVector(10), r);
  CallInterrupt(IrqVector(10), r);
  Line("master-calls", master.calls);
  Line("slave-calls", slave.calls);
  Line("handler-ds", master.dataSegment == ds && slave.dataSegment == ds ? 1 : 0);
  Line("ds-after", r.ds);
  // Every stub in use: the next hook is refused.
  IrqHook more[kIrqStubCount];
  uint16_t hooked = 2;
  for (uint8_t i = 0; i < kIrqStubCount; ++i)
    if (HookIrq(5, IrqVector(5), CountCall, &master, &more[i])) ++hooked;
  Line("hooked-at-most", hooked);
  // Undone newest first, as each hook kept the vector the one before set.
  for (uint8_t i = kIrqStubCount; i > 0; --i) UnhookIrq(&more[i - 1]);
  UnhookIrq(&slaveHook);
  UnhookIrq(&masterHook);
  Line("vector-restored", GetVector(IrqVector(3)) == before ? 1 : 0);
}

// --- FAR: far memory and registers through CallInterrupt ---------------------
void Far() {
  // INT 21h AH=62h gives the PSP segment, which starts with INT 20h (CD 20).
  Registers r{};
  r.ax = 0x6200;
  CallInterrupt(0x21, r);
  Line("psp-int20", ReadFarWord(r.bx, 0));
  Line("psp-int20-low", ReadFarByte(r.bx, 0));
  // A byte written far reads back (an unused byte of the PSP).
  WriteFarByte(r.bx, 0x5C, 0xA5);
  WriteFarWord(r.bx, 0x5E, 0x1234);
  Line("far-byte", ReadFarByte(r.bx, 0x5C));
  Line("far-word", ReadFarWord(r.bx, 0x5E));
  // The carry flag comes back: INT 21h AH=3Eh on a handle never opened.
  Registers c{};
  c.ax = 0x3E00;
  c.bx = 77;
  CallInterrupt(0x21, c);
  Line("carry", c.flags & 1);
  Line("error", c.ax);
}

// --- BIOS: a buffer at ES:DI, INT 15h C0h, the speaker gates ------------------
void Bios() {
  // INT 10h AX=1B00h fills a 64-byte state record at ES:DI and answers
  // AL=1Bh; its byte 4 is the current video mode.
  uint8_t state[64] = {};
  Registers r{};
  r.ax = 0x1B00;
  CallInterruptWithBuffer(0x10, r, state, sizeof state);
  Line("state-al", r.ax & 0xFF);
  Line("state-mode", state[4]);
  // INT 15h AH=C0h points ES:BX at the configuration table: a length word,
  // then the model byte.
  Registers c{};
  c.ax = 0xC000;
  CallInterrupt(0x15, c);
  Line("config-carry", c.flags & 1);
  Line("config-length-ok", ReadFarWord(c.es, c.bx) >= 8 ? 1 : 0);
  Line("config-model-as-f000",
       ReadFarByte(c.es, static_cast<uint16_t>(c.bx + 2)) == ReadFarByte(0xF000, 0xFFFE) ? 1 : 0);
  // The speaker: both gate bits of port 61h on while a tone sounds.
  Sound(440);
  Line("gates-on", InPort(0x61) & 3);
  NoSound();
  Line("gates-off", InPort(0x61) & 3);
  // No tone has 0 Hz: the speaker goes quiet, with no division by zero.
  Sound(440);
  Sound(0);
  Line("gates-after-0-hz", InPort(0x61) & 3);
}

// --- KEYS: the BIOS keyboard, keys stored with INT 16h AH=05h ----------------
bool StoreKey(uint16_t scanAndChar) {
  Registers r{};
  r.ax = 0x0500;
  r.cx = scanAndChar;
  CallInterrupt(0x16, r);
  return (r.ax & 0xFF) == 0;
}
void Keys() {
  while (KeyPressed()) ReadKey();
  Line("none-waiting", KeyPressed() ? 0 : 1);
  // 'A', then the up arrow (an extended key: character 0, scan code 48h).
  Line("stored", StoreKey(0x1E41) && StoreKey(0x4800) ? 1 : 0);
  Line("waiting", KeyPressed() ? 1 : 0);
  Line("key", ReadKey());
  Line("key", ReadKey());
  Line("extended-waiting", KeyPressed() ? 1 : 0);
  Line("key", ReadKey());
  Line("none-left", KeyPressed() ? 0 : 1);
}

// --- CLOCK: date and time of day ---------------------------------------------
void Clock() {
  DosDate date = GetDate();
  DosTime time = GetTime();
  Line("year", date.year);
  Line("month", date.month);
  Line("day", date.day);
  Line("weekday", date.dayOfWeek);
  Line("hour", time.hour);
  Line("minute", time.minute);
  Line("second", time.second);
  Line("hundredths", time.hundredths);
}

// --- DELAY: a delay with interrupts off returns (the tick stands still) ----
void DelayScenario() {
  uint16_t flags = DisableInterrupts();
  Delay(5);
  RestoreFlags(flags);
  Line("returned-interrupts-off", 1);
  Delay(1);
  Line("returned-calibrated", 1);
}

// --- MEMORY: the run time's fills and copies, every length and alignment ---
extern "C" void* memset(void* destination, int value, size_t count);
extern "C" void* memcpy(void* destination, const void* source, size_t count);
// Called through pointers the compiler cannot see through, so the run
// time's own functions run, not an inline expansion.
void* (*volatile fillBytes)(void*, int, size_t) = memset;
void* (*volatile copyBytes)(void*, const void*, size_t) = memcpy;
extern "C" void* memchr(const void* source, int value, size_t count);
void* (*volatile findByte)(const void*, int, size_t) = memchr;

constexpr uint16_t kGuarded = 32;
constexpr uint8_t kGuard = 0x11;

// Bytes of `buffer` that differ from what a byte-by-byte store of `count`
// bytes at `offset` (from `source`, or the byte `fill`) would leave.
uint16_t Wrong(const uint8_t* buffer, uint16_t offset, uint16_t count, const uint8_t* source, uint8_t fill) {
  uint16_t wrong = 0;
  for (uint16_t i = 0; i < kGuarded; ++i) {
    bool inside = i >= offset && i < offset + count;
    uint8_t want = !inside ? kGuard : source != nullptr ? source[i - offset] : fill;
    if (buffer[i] != want) ++wrong;
  }
  return wrong;
}

void Memory() {
  uint8_t buffer[kGuarded], source[kGuarded];
  for (uint16_t i = 0; i < kGuarded; ++i) source[i] = static_cast<uint8_t>(0x40 + i);
  uint16_t cases = 0, fillWrong = 0, copyWrong = 0;
  for (uint16_t offset = 0; offset < 4; ++offset) {
    for (uint16_t count = 0; count < 12; ++count) {
      for (uint16_t i = 0; i < kGuarded; ++i) buffer[i] = kGuard;
      // Only the value's low byte is stored.
      fillBytes(buffer + offset, 0x1A5, count);
      fillWrong = static_cast<uint16_t>(fillWrong + Wrong(buffer, offset, count, nullptr, 0xA5));
      for (uint16_t i = 0; i < kGuarded; ++i) buffer[i] = kGuard;
      copyBytes(buffer + offset, source + 3, count);
      copyWrong = static_cast<uint16_t>(copyWrong + Wrong(buffer, offset, count, source + 3, 0));
      ++cases;
    }
  }
  // The search: the byte (a top-half one, and only the value's low byte
  // counts) at every place of the range or at none, and once more just
  // past its end, where it must not be found.
  uint16_t searches = 0, findWrong = 0;
  for (uint16_t offset = 0; offset < 4; ++offset) {
    for (uint16_t count = 0; count < 12; ++count) {
      for (int16_t place = -1; place < static_cast<int16_t>(count); ++place) {
        for (uint16_t i = 0; i < kGuarded; ++i) buffer[i] = static_cast<uint8_t>(0x40 + i);
        buffer[offset + count] = 0xE5;
        if (place >= 0) buffer[offset + place] = 0xE5;
        void* want = place >= 0 ? buffer + offset + place : nullptr;
        if (findByte(buffer + offset, 0x1E5, count) != want) ++findWrong;
        ++searches;
      }
    }
  }
  Line("cases", cases);
  Line("fill-wrong", fillWrong);
  Line("copy-wrong", copyWrong);
  Line("searches", searches);
  Line("find-wrong", findWrong);
}

// --- SCROLL: a window's scroll and the whole screen's, on both back ends ---
uint8_t CellChar(uint8_t column, uint8_t row) {
  uint16_t columns = ReadFarWord(0x40, 0x4A);
  uint16_t segment = ReadFarByte(0x40, 0x49) == 7 ? 0xB000 : 0xB800;
  return ReadFarByte(segment,
                     static_cast<uint16_t>(ReadFarWord(0x40, 0x4E) + ((row - 1) * columns + column - 1) * 2));
}

// The character the test put at a cell before any scroll.
char Pattern(uint8_t column, uint8_t row) { return static_cast<char>('A' + (row * 7 + column) % 26); }

constexpr uint8_t kPatternColumns = 40, kPatternRows = 10;
// The window: columns 11..30, rows 3..6.
constexpr uint8_t kLeft = 11, kTop = 3, kRight = 30, kBottom = 6;

void ScrollWith(bool direct, const char* windowName, const char* screenName) {
  SetDirectVideo(direct);
  SetWindow(1, 1, ScreenWidth(), ScreenHeight());
  ClrScr();
  for (uint8_t row = 1; row <= kPatternRows; ++row) {
    GotoXY(1, row);
    for (uint8_t column = 1; column <= kPatternColumns; ++column)
      PutChar(static_cast<uint8_t>(Pattern(column, row)));
  }
  // A line feed on the window's bottom row scrolls the window alone.
  SetWindow(kLeft, kTop, kRight, kBottom);
  GotoXY(1, kBottom - kTop + 1);
  PutChar(10);
  uint16_t wrong = 0;
  for (uint8_t row = 1; row <= kPatternRows; ++row) {
    for (uint8_t column = 1; column <= kPatternColumns; ++column) {
      bool inside = column >= kLeft && column <= kRight && row >= kTop && row <= kBottom;
      char want = !inside          ? Pattern(column, row)
                  : row == kBottom ? ' '
                                   : Pattern(column, static_cast<uint8_t>(row + 1));
      if (CellChar(column, row) != static_cast<uint8_t>(want)) ++wrong;
    }
  }
  Line(windowName, wrong);
  // Now the whole screen: every row moves up one, the last comes blank.
  uint8_t before[kPatternRows + 1][kPatternColumns + 1];
  for (uint8_t row = 1; row <= kPatternRows; ++row)
    for (uint8_t column = 1; column <= kPatternColumns; ++column) before[row][column] = CellChar(column, row);
  SetWindow(1, 1, ScreenWidth(), ScreenHeight());
  GotoXY(1, ScreenHeight());
  PutChar(10);
  wrong = 0;
  for (uint8_t row = 1; row < kPatternRows; ++row)
    for (uint8_t column = 1; column <= kPatternColumns; ++column)
      if (CellChar(column, row) != before[row + 1][column]) ++wrong;
  for (uint8_t column = 1; column <= ScreenWidth(); ++column)
    if (CellChar(column, ScreenHeight()) != ' ') ++wrong;
  Line(screenName, wrong);
}

void Scroll() {
  ScrollWith(true, "window-wrong-direct", "screen-wrong-direct");
  ScrollWith(false, "window-wrong-bios", "screen-wrong-bios");
}

}  // namespace

void ProgramMain() {
  OpenResults();
  char scenario[16];
  uint16_t length = 0;
  GetArg(1, scenario, sizeof scenario, &length);
  if (Same(scenario, length, "ARGS")) Args();
  if (Same(scenario, length, "ENV")) Env();
  if (Same(scenario, length, "DIVIDE")) Divide();
  if (Same(scenario, length, "CHAIN")) Chain();
  if (Same(scenario, length, "RUNERROR")) RunErrorScenario();
  if (Same(scenario, length, "HEAP")) Heap();
  if (Same(scenario, length, "FILES")) Files();
  if (Same(scenario, length, "TICK")) Tick();
  if (Same(scenario, length, "IRQ")) Irq();
  if (Same(scenario, length, "FAR")) Far();
  if (Same(scenario, length, "BIOS")) Bios();
  if (Same(scenario, length, "KEYS")) Keys();
  if (Same(scenario, length, "CLOCK")) Clock();
  if (Same(scenario, length, "DELAY")) DelayScenario();
  if (Same(scenario, length, "MEMORY")) Memory();
  if (Same(scenario, length, "SCROLL")) Scroll();
  Halt(3);
}
