// The PC underneath the kit: an I/O bus that device models plug into, the
// processor's interrupt flag, the interrupt vector table, software
// interrupts with the answers DOS and the BIOS give on an AT-class machine,
// and the BIOS model byte.
#include "platform/host/host_machine.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace platform {
namespace host {
namespace {

constexpr uint16_t kInterruptFlag = 0x0200;
constexpr uint16_t kCarryFlag = 0x0001;
constexpr uint16_t kReservedFlag = 0x0002;  // bit 1 of FLAGS always reads 1
constexpr uint8_t kFloatingBus = 0xFF;     // what an unclaimed port reads
constexpr uint8_t kAtModelByte = 0xFC;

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

struct MachineState {
  std::vector<IoDevice> devices;
  Hook afterPortAccess;
  bool interruptsEnabled = true;
  Hook interruptsEnabledAgain;
  FarPointer vectors[256];
  ResidentHandler handlers[256];
  AnsiDriverChoice ansiDriver = AnsiDriverChoice::Default;
  TimeSliceCounts timeSlices{0, 0};
  uint8_t modelByte = kAtModelByte;
  std::map<uint32_t, uint8_t> farMemory;  // linear address -> byte, 0 where never written

  MachineState() {
    for (int v = 0; v < 256; ++v) vectors[v] = DefaultVector(static_cast<uint8_t>(v));
  }
};
MachineState machine;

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
      break;
    default:
      break;
  }
}

// INT 15h, the BIOS system services.
void SystemServices(Registers& r) {
  if (r.ax == 0x1000) {  // release the time slice (DOS multitaskers)
    ++machine.timeSlices.int15;
    return;
  }
  if (High(r.ax) == 0xC0) {  // system configuration table: an AT's BIOS has none
    SetHigh(r.ax, 0x86);     // function not supported
    r.flags |= kCarryFlag;
  }
}

}  // namespace

void ResetMachine() { machine = MachineState(); }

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
    if (first < devices[i].end && devices[i].first < end) devices.erase(devices.begin() + static_cast<long>(i));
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
  if (machine.ansiDriver != AnsiDriverChoice::Default) return machine.ansiDriver == AnsiDriverChoice::Installed;
  const char* setting = std::getenv("GANTRY_ANSI_DRIVER");
  if (setting != nullptr && std::strcmp(setting, "1") == 0) return true;
  if (setting != nullptr && std::strcmp(setting, "0") == 0) return false;
  // The emulated PC's console is the host's terminal, which renders ANSI;
  // the same answer whether or not the output is piped keeps a run's
  // DOOR.SYS the same either way.
  return true;
}

TimeSliceCounts TimeSliceReleases() { return machine.timeSlices; }

void SetBiosModelByte(uint8_t model) { machine.modelByte = model; }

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

// The program's buffer during a CallInterruptWithBuffer, seen by resident
// handlers at a segment of its own.
namespace host {
namespace {
constexpr uint16_t kBufferSegment = 0x7000;
uint8_t* callBuffer = nullptr;
uint16_t callBufferSize = 0;
}  // namespace

uint8_t* ResolveFarBuffer(uint16_t segment, uint16_t offset, uint16_t size) {
  if (callBuffer == nullptr || segment != kBufferSegment) return nullptr;
  if (static_cast<uint32_t>(offset) + size > callBufferSize) return nullptr;
  return callBuffer + offset;
}
}  // namespace host

void CallInterruptWithBuffer(uint8_t number, Registers& registers, void* buffer, uint16_t size) {
  uint8_t* savedBuffer = host::callBuffer;
  uint16_t savedSize = host::callBufferSize;
  host::callBuffer = static_cast<uint8_t*>(buffer);
  host::callBufferSize = size;
  registers.es = host::kBufferSegment;
  registers.di = 0;
  CallInterrupt(number, registers);
  host::callBuffer = savedBuffer;
  host::callBufferSize = savedSize;
}

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  if (segment == 0xF000 && offset == 0xFFFE) return host::machine.modelByte;
  auto found = host::machine.farMemory.find((static_cast<uint32_t>(segment) << 4) + offset);
  return found == host::machine.farMemory.end() ? 0 : found->second;
}

uint16_t ReadFarWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(ReadFarByte(segment, offset) |
                               (ReadFarByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void WriteFarByte(uint16_t segment, uint16_t offset, uint8_t value) {
  host::machine.farMemory[(static_cast<uint32_t>(segment) << 4) + offset] = value;
}

void WriteFarWord(uint16_t segment, uint16_t offset, uint16_t value) {
  WriteFarByte(segment, offset, static_cast<uint8_t>(value));
  WriteFarByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

}  // namespace platform
