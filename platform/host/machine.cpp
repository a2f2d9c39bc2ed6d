// The PC underneath the kit: an I/O bus that device models plug into, the
// processor's interrupt flag, the interrupt vector table, software
// interrupts with the answers DOS and the BIOS give on an AT-class machine,
// and the first megabyte of far memory with its BIOS data area and ROM.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/host/host_machine.h"
#include "platform/host/host_serial.h"
#include "platform/host/text_screen.h"
#include "platform/tick.h"

namespace platform {
namespace host {
namespace {

constexpr uint16_t kInterruptFlag = 0x0200;
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kReservedFlag = 0x0002;  // bit 1 of FLAGS always reads 1
constexpr uint8_t kFloatingBus = 0xFF;      // what an unclaimed port reads
constexpr uint8_t kAtModelByte = 0xFC;

// Far memory: 20-bit addresses, wrapping at 1 MiB as on an 8086.
constexpr uint32_t kMemorySize = 0x100000;
constexpr uint32_t kRomStart = 0xF0000;          // the BIOS ROM: writes do not stick
constexpr uint32_t kModelByteAddress = 0xFFFFE;  // F000:FFFE
constexpr uint16_t kBiosSegment = 0xF000;
constexpr uint16_t kConfigTableOffset = 0xE6F5;  // where an AT-class BIOS keeps it
constexpr uint8_t kConfigTableLength = 8;        // the bytes after the length word
constexpr uint8_t kNotSupported = 0x86;          // AH of an unsupported BIOS service

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((static_cast<uint32_t>(segment) << 4) + offset) & (kMemorySize - 1);
}

struct IoDevice {
  uint32_t first, end;  // ports first .. end - 1
  PortReader read;
  PortWriter write;
  void* ctx;
};

struct Hook {
  void (*fn)(void* ctx) = nullptr;
  void* ctx = nullptr;
  void operator()() const {
    if (fn) fn(ctx);
  }
};

struct ResidentHandler {
  InterruptHandler fn = nullptr;
  void* ctx = nullptr;
};

enum class AnsiDriverChoice { Default, Installed, Absent };

struct FreeMemory {
  void operator()(uint8_t* block) const { std::free(block); }
};

struct MachineState {
  std::vector<IoDevice> devices;
  Hook afterPortAccess;
  bool interruptsEnabled = true;
  Hook interruptsEnabledAgain;
  FarPointer vectors[256];
  ResidentHandler handlers[256];
  AnsiDriverChoice ansiDriver = AnsiDriverChoice::Default;
  TimeSliceCounts timeSlices{0, 0};
  bool configTableSupported = false;
  // The first megabyte, zero until written. calloc leaves untouched pages to
  // the kernel, so a run pays only for the pages it uses.
  std::unique_ptr<uint8_t[], FreeMemory> memory{static_cast<uint8_t*>(std::calloc(kMemorySize, 1))};

  MachineState() {
    for (int v = 0; v < 256; ++v) vectors[v] = DefaultVector(static_cast<uint8_t>(v));
    memory[kModelByteAddress] = kAtModelByte;
  }
};
MachineState machine;

// The program's buffer during a CallInterruptWithBuffer: it shows in far
// memory at kBufferSegment:kBufferOffset, where ES:DI points, for as long as
// the call lasts. The offset is not 0, so a handler that ignores DI is
// caught.
constexpr uint16_t kBufferSegment = 0x7000;
constexpr uint16_t kBufferOffset = 0x0100;
struct CallBuffer {
  uint8_t* bytes = nullptr;
  uint32_t start = 0;  // linear address of its first byte
  uint16_t size = 0;
};
CallBuffer callBuffer;

uint8_t* InCallBuffer(uint32_t address) {
  if (callBuffer.bytes == nullptr || address < callBuffer.start ||
      address - callBuffer.start >= callBuffer.size)
    return nullptr;
  return callBuffer.bytes + (address - callBuffer.start);
}

// BIOS data area bytes that follow the machine's state as the BIOS keeps
// them up to date: the timer tick (0040:006C, four bytes) and the video
// fields of the text screen. A program may write them, but what it reads is
// the machine's state.
bool LiveBiosDataByte(uint32_t address, uint8_t* value) {
  constexpr uint32_t kBiosData = 0x400;
  if (address < kBiosData + 0x49 || address > kBiosData + 0x84) return false;
  uint32_t field = address - kBiosData;
  if (field >= 0x6C && field < 0x70) {
    *value = static_cast<uint8_t>(platform::TickCount() >> (8 * (field - 0x6C)));
    return true;
  }
  const TextScreenState& screen = TextScreen();
  bool mono = screen.mode == 7;
  uint16_t pageSize = screen.columns == 40 ? 0x0800 : 0x1000;
  uint16_t crtc = mono ? 0x3B4 : 0x3D4;
  switch (field) {
    case 0x49:
      *value = screen.mode;
      return true;  // video mode
    case 0x4A:
      *value = static_cast<uint8_t>(screen.columns);
      return true;  // columns (word)
    case 0x4B:
      *value = 0;
      return true;
    case 0x4C:
      *value = static_cast<uint8_t>(pageSize);
      return true;  // page size (word)
    case 0x4D:
      *value = static_cast<uint8_t>(pageSize >> 8);
      return true;
    case 0x4E:
    case 0x4F:
      *value = 0;
      return true;  // page 0 starts at 0
    case 0x50:
      *value = static_cast<uint8_t>(screen.cursorColumn - 1);
      return true;  // page 0 cursor column
    case 0x51:
      *value = static_cast<uint8_t>(screen.cursorRow - 1);
      return true;  // page 0 cursor row
    case 0x62:
      *value = 0;
      return true;  // active page
    case 0x63:
      *value = static_cast<uint8_t>(crtc);
      return true;  // CRT controller port
    case 0x64:
      *value = static_cast<uint8_t>(crtc >> 8);
      return true;
    case 0x84:
      *value = static_cast<uint8_t>(screen.rows - 1);
      return true;  // rows less one
    default:
      return false;
  }
}

// The system configuration table in the ROM: its length word, then model,
// submodel, BIOS revision and the feature bytes.
void WriteConfigTable(uint8_t model, uint8_t submodel) {
  uint8_t* table = &machine.memory[Linear(kBiosSegment, kConfigTableOffset)];
  std::memset(table, 0, 2 + kConfigTableLength);
  table[0] = kConfigTableLength;
  table[2] = model;
  table[3] = submodel;
}

const IoDevice* DeviceAt(uint16_t port) {
  for (const IoDevice& device : machine.devices)
    if (port >= device.first && port < device.end) return &device;
  return nullptr;
}

uint8_t High(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
void SetLow(uint16_t& word, uint8_t value) { word = static_cast<uint16_t>((word & 0xFF00) | value); }
void SetHigh(uint16_t& word, uint8_t value) { word = static_cast<uint16_t>((word & 0x00FF) | (value << 8)); }

void SetInterruptFlag(bool enabled) {
  bool wasEnabled = machine.interruptsEnabled;
  machine.interruptsEnabled = enabled;
  if (enabled && !wasEnabled) machine.interruptsEnabledAgain();
}

// INT 2Fh, the DOS multiplex interrupt.
void Multiplex(Registers& r) {
  switch (r.ax) {
    case 0x1A00:  // console ANSI driver installation check
      if (AnsiDriverInstalled()) SetLow(r.ax, 0xFF);
      break;
    case 0x1680:  // release the rest of the time slice (Windows and DOS hosts)
      ++machine.timeSlices.int2F;
      SetLow(r.ax, 0x00);  // supported
      WaitOutTimeSlice();
      break;
    default:
      break;
  }
}

// INT 15h, the BIOS system services.
void SystemServices(Registers& r) {
  if (r.ax == 0x1000) {  // release the time slice (DOS multitaskers)
    ++machine.timeSlices.int15;
    WaitOutTimeSlice();
    return;
  }
  if (High(r.ax) != 0xC0) return;
  if (!machine.configTableSupported) {  // an AT's BIOS has no configuration table
    SetHigh(r.ax, kNotSupported);
    r.flags |= kCarryFlag;
    return;
  }
  SetHigh(r.ax, 0);
  r.flags &= static_cast<uint16_t>(~kCarryFlag);
  r.es = kBiosSegment;
  r.bx = kConfigTableOffset;
}

}  // namespace

bool CallBufferShown() { return callBuffer.bytes != nullptr; }

void ResetMachine() {
  RemoveSerialDevices();
  machine = MachineState();
}

bool RegisterIoDevice(uint16_t first, uint16_t count, PortReader read, PortWriter write, void* ctx) {
  uint32_t end = static_cast<uint32_t>(first) + count;
  if (count == 0 || end > 0x10000) return false;
  for (const IoDevice& device : machine.devices)
    if (first < device.end && device.first < end) return false;
  machine.devices.push_back(IoDevice{first, end, read, write, ctx});
  return true;
}

void UnregisterIoDevice(uint16_t first, uint16_t count) {
  uint32_t end = static_cast<uint32_t>(first) + count;
  std::vector<IoDevice>& devices = machine.devices;
  for (size_t i = devices.size(); i-- > 0;)
    if (first < devices[i].end && devices[i].first < end)
      devices.erase(devices.begin() + static_cast<long>(i));
}

void SetPortAccessHook(void (*hook)(void* ctx), void* ctx) { machine.afterPortAccess = Hook{hook, ctx}; }

bool InterruptsEnabled() { return machine.interruptsEnabled; }

void SetInterruptsEnabledHook(void (*hook)(void* ctx), void* ctx) {
  machine.interruptsEnabledAgain = Hook{hook, ctx};
}

FarPointer DefaultVector(uint8_t vector) { return 0xF0000000u | (0xE000u + vector * 4u); }

void SetInterruptHandler(uint8_t number, InterruptHandler handler, void* ctx) {
  machine.handlers[number] = ResidentHandler{handler, ctx};
}

void SetAnsiDriverInstalled(bool installed) {
  machine.ansiDriver = installed ? AnsiDriverChoice::Installed : AnsiDriverChoice::Absent;
}

void UseDefaultAnsiDriver() { machine.ansiDriver = AnsiDriverChoice::Default; }

bool AnsiDriverInstalled() {
  if (machine.ansiDriver != AnsiDriverChoice::Default)
    return machine.ansiDriver == AnsiDriverChoice::Installed;
  const char* setting = std::getenv("GANTRY_ANSI_DRIVER");
  if (setting != nullptr && std::strcmp(setting, "1") == 0) return true;
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return false;
  // The emulated PC's console is the host's terminal, which renders ANSI;
  // the same answer whether or not the output is piped keeps a run's
  // DOOR.SYS the same either way.
  return true;
}

TimeSliceCounts TimeSliceReleases() { return machine.timeSlices; }

void SetBiosModelByte(uint8_t model) { machine.memory[kModelByteAddress] = model; }

void SetSystemConfiguration(uint8_t model, uint8_t submodel) {
  WriteConfigTable(model, submodel);
  machine.configTableSupported = true;
}

void RemoveSystemConfiguration() {
  WriteConfigTable(0, 0);
  machine.configTableSupported = false;
}

uint8_t* ResolveFarBuffer(uint16_t segment, uint16_t offset, uint16_t size) {
  uint32_t start = Linear(segment, offset);
  uint8_t* bytes = InCallBuffer(start);
  if (bytes == nullptr || start - callBuffer.start + size > callBuffer.size) return nullptr;
  return bytes;
}

}  // namespace host

uint8_t InPort(uint16_t port) {
  const host::IoDevice* device = host::DeviceAt(port);
  uint8_t value = device && device->read ? device->read(device->ctx, port) : host::kFloatingBus;
  host::machine.afterPortAccess();
  return value;
}

void OutPort(uint16_t port, uint8_t value) {
  const host::IoDevice* device = host::DeviceAt(port);
  if (device && device->write) device->write(device->ctx, port, value);
  host::machine.afterPortAccess();
}

uint16_t DisableInterrupts() {
  uint16_t flags = host::kReservedFlag | (host::machine.interruptsEnabled ? host::kInterruptFlag : 0);
  host::machine.interruptsEnabled = false;
  return flags;
}

void RestoreFlags(uint16_t savedFlags) { host::SetInterruptFlag((savedFlags & host::kInterruptFlag) != 0); }

void EnableInterrupts() { host::SetInterruptFlag(true); }

FarPointer GetVector(uint8_t vector) { return host::machine.vectors[vector]; }
void SetVector(uint8_t vector, FarPointer handler) { host::machine.vectors[vector] = handler; }

void CallInterrupt(uint8_t number, Registers& registers) {
  const host::ResidentHandler& resident = host::machine.handlers[number];
  if (resident.fn != nullptr) {
    resident.fn(resident.ctx, registers);
    return;
  }
  switch (number) {
    case 0x2F:
      host::Multiplex(registers);
      break;
    case 0x15:
      host::SystemServices(registers);
      break;
    default:
      // INT 14h without a resident FOSSIL is the plain BIOS serial service,
      // which leaves the registers the kit looks at as they were; other
      // services the kit does not use answer nothing either.
      break;
  }
}

// A nested call (a handler that passes a buffer of its own on) shows its
// buffer in place of the outer one until it returns.
void CallInterruptWithBuffer(uint8_t number, Registers& registers, void* buffer, uint16_t size) {
  host::CallBuffer outer = host::callBuffer;
  uint16_t offset = size <= 0x10000 - host::kBufferOffset ? host::kBufferOffset : 0;
  host::callBuffer =
      host::CallBuffer{static_cast<uint8_t*>(buffer), host::Linear(host::kBufferSegment, offset), size};
  registers.es = host::kBufferSegment;
  registers.di = offset;
  CallInterrupt(number, registers);
  host::callBuffer = outer;
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint32_t address = host::Linear(segment, offset);
  if (uint8_t* buffered = host::InCallBuffer(address)) return *buffered;
  uint8_t live = 0;
  if (host::LiveBiosDataByte(address, &live)) return live;
  return host::machine.memory[address];
}

uint16_t ReadFarWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(ReadFarByte(segment, offset) |
                               (ReadFarByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  uint32_t address = host::Linear(segment, offset);
  if (uint8_t* buffered = host::InCallBuffer(address)) {
    *buffered = value;
    return;
  }
  if (address >= host::kRomStart) return;
  host::machine.memory[address] = value;
}

void WriteFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  WriteFarByte(segment, offset, static_cast<uint8_t>(value));
  WriteFarByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
