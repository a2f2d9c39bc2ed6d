// The communications layer's table, result word, option bits, modem status,
// port slots and exit step.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/port_slots.h"
#include "platform/host/host_machine.h"
#include "platform/host/host_runtime.h"
#include "platform/runtime.h"

namespace {

class CommTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::host::ResetMachine();
    InstallUnsupportedDriver();
    ActiveDriver.ReportError = ReportError;
    EmptyPortSlots();
    SetCommResult(0);
  }
  void TearDown() override { EmptyPortSlots(); }
};

TEST_F(CommTableTest, EveryNotSupportedEntryLeaves8905AndAnswersFalseOrZero) {
  PortRecord record{};
  PortRecord* port = &record;
  PortHandle handle = nullptr;
  uint32_t baud = 1;
  uint8_t a = 1, b = 1, c = 1;
  bool x = true, y = true;
  uint16_t w1 = 1, w2 = 1, w3 = 1, w4 = 1;
  UartState state{};
  struct Case {
    const char* name;
    std::function<int()> call;  // the answer of a query, else 0
  } cases[] = {
      {"OpenPortWith",
       [&] {
         ActiveDriver.OpenPortWith(handle, 0, 2400, 0, 8, 1, 5000, 5000, 0);
         return 0;
       }},
      {"OpenPort",
       [&] {
         ActiveDriver.OpenPort(handle, 0, 5000, 5000);
         return 0;
       }},
      {"ClosePort",
       [&] {
         ActiveDriver.ClosePort(handle);
         return 0;
       }},
      {"SetLine",
       [&] {
         ActiveDriver.SetLine(port, 9600, 0, 8, 1);
         return 0;
       }},
      {"GetLine",
       [&] {
         ActiveDriver.GetLine(port, baud, a, b, c, true);
         return 0;
       }},
      {"SetModemControl",
       [&] {
         ActiveDriver.SetModemControl(port, true, true);
         return 0;
       }},
      {"GetModemControl",
       [&] {
         ActiveDriver.GetModemControl(port, x, y);
         return 0;
       }},
      {"GetChar",
       [&] {
         ActiveDriver.GetChar(port, a);
         return 0;
       }},
      {"PeekChar",
       [&] {
         ActiveDriver.PeekChar(port, a, 1);
         return 0;
       }},
      {"PutChar",
       [&] {
         ActiveDriver.PutChar(port, 'x');
         return 0;
       }},
      {"StartTransmit",
       [&] {
         ActiveDriver.StartTransmit(port);
         return 0;
       }},
      {"CharReady", [&] { return int(ActiveDriver.CharReady(port)); }},
      {"TransmitReady", [&] { return int(ActiveDriver.TransmitReady(port)); }},
      {"SendBreak",
       [&] {
         ActiveDriver.SendBreak(port);
         return 0;
       }},
      {"ActivatePort",
       [&] {
         ActiveDriver.ActivatePort(port, true);
         return 0;
       }},
      {"DeactivatePort",
       [&] {
         ActiveDriver.DeactivatePort(port, true);
         return 0;
       }},
      {"SaveUartState",
       [&] {
         ActiveDriver.SaveUartState(port, state);
         return 0;
       }},
      {"RestoreUartState",
       [&] {
         ActiveDriver.RestoreUartState(port, state);
         return 0;
       }},
      {"GetLineStatus", [&] { return int(ActiveDriver.GetLineStatus(port)); }},
      {"GetModemStatus", [&] { return int(ActiveDriver.GetModemStatus(port)); }},
      {"SetHardwareFlow",
       [&] {
         ActiveDriver.SetHardwareFlow(port, true, 10, 5, 1);
         return 0;
       }},
      {"HardwareFlowState", [&] { return int(ActiveDriver.HardwareFlowState(port)); }},
      {"SetSoftwareFlow",
       [&] {
         ActiveDriver.SetSoftwareFlow(port, true, 10, 5, 1);
         return 0;
       }},
      {"SoftwareFlowState", [&] { return int(ActiveDriver.SoftwareFlowState(port)); }},
      {"SetFlowChars",
       [&] {
         ActiveDriver.SetFlowChars(port, 17, 19, true);
         return 0;
       }},
      {"BufferStatus",
       [&] {
         ActiveDriver.BufferStatus(port, w1, w2, w3, w4);
         return 0;
       }},
      {"FlushBuffers",
       [&] {
         ActiveDriver.FlushBuffers(port, true, true);
         return 0;
       }},
      {"SetPortResources",
       [&] {
         ActiveDriver.SetPortResources(0, 0x3F8, 4, 12);
         return 0;
       }},
  };
  // The table has 29 entries, and the cases call every one but ReportError.
  static_assert(sizeof(DriverTable) == 29 * sizeof(void (*)()), "29 operations");
  static_assert(sizeof cases / sizeof cases[0] == 28, "every entry but ReportError");
  for (const Case& c : cases) {
    SetCommResult(0);
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_EQ(GetCommResult(), 8905) << c.name;  // not supported by the driver in the table
  }
  // Nothing else happened: no handle, no variable written.
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(baud, 1u);
  EXPECT_EQ(a + b + c, 3);
  EXPECT_TRUE(x && y);
  EXPECT_EQ(w1 + w2 + w3 + w4, 4);
}

TEST_F(CommTableTest, TheNotSupportedSetFillsEveryEntryButReportError) {
  // Read the table as its 29 operation words, in table order.
  auto entries = [] {
    std::vector<uintptr_t> words(29);
    std::memcpy(words.data(), &ActiveDriver, sizeof ActiveDriver);
    return words;
  };
  DriverTable saved = ActiveDriver;
  std::memset(&ActiveDriver, 0, sizeof ActiveDriver);
  InstallUnsupportedDriver();
  std::vector<uintptr_t> words = entries();
  ActiveDriver = saved;
  const int kReportErrorEntry = 18;  // entry 19, counted from 0
  for (int i = 0; i < 29; ++i) {
    if (i == kReportErrorEntry)
      EXPECT_EQ(words[i], 0u) << "entry " << i + 1;
    else
      EXPECT_NE(words[i], 0u) << "entry " << i + 1;
  }
}

TEST_F(CommTableTest, InstallingTheNotSupportedSetKeepsReportError) {
  ActiveDriver.ReportError = nullptr;
  InstallUnsupportedDriver();
  EXPECT_EQ(ActiveDriver.ReportError, nullptr);
  ActiveDriver.ReportError = ReportError;
  InstallUnsupportedDriver();
  EXPECT_EQ(ActiveDriver.ReportError, ReportError);
}

// The code of a failed call stays through the layer's calls that cannot
// fail (the status queries of the UART driver: tests/uart_service_test.cpp).
TEST_F(CommTableTest, ResultWordIsKeptByCallsThatCannotFail) {
  PortHandle handle = nullptr;
  OpenPort(handle, 0, 5000, 5000);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(GetCommResult(), 8905);
  PortRecord port{};
  port.Options = 0x0077;
  port.BaseAddress = 0x3F8;
  SetPortOptions(&port, 0x0100);
  ClearPortOptions(&port, 0x0001);
  EXPECT_EQ(PortBaseAddress(&port), 0x3F8);
  EXPECT_EQ(port.Options, 0x0176);
  EXPECT_EQ(GetCommResult(), 8905);
}

TEST_F(CommTableTest, OptionBitsOutsideTheProtectedOne) {
  struct Case {
    uint16_t start;
    bool set;
    uint16_t bits;
    uint16_t expected;
  } cases[] = {
      {0x0077, true, 0xFFFF, 0xEFFF},  // bit 4096 stays clear
      {0x0077, true, 0x0010, 0x0077},  {0x0067, true, 0x0010, 0x0077},
      {0x1077, false, 0x1000, 0x1077},  // bit 4096 stays set (an IRQ on the second controller)
      {0x1077, false, 0xFFFF, 0x1000}, {0x0077, false, 0x0020, 0x0057},
      {0xA077, false, 0x0020, 0xA057},
  };
  for (const Case& c : cases) {
    PortRecord port{};
    port.Options = c.start;
    if (c.set)
      SetPortOptions(&port, c.bits);
    else
      ClearPortOptions(&port, c.bits);
    EXPECT_EQ(port.Options, c.expected) << std::hex << c.start << (c.set ? " set " : " clear ") << c.bits;
  }
}

// A driver whose modem status is what the record holds, as the UART's
// interrupt service keeps it; it notes whether it was asked with interrupts off.
bool askedWithInterruptsOff = false;
uint8_t StatusFromRecord(PortRecord* port) {
  askedWithInterruptsOff = !platform::host::InterruptsEnabled();
  return port->ModemStatus;
}

TEST_F(CommTableTest, CarrierDetectKeepsTheChangeBitsAndReadModemStatusMasksThem) {
  ActiveDriver.GetModemStatus = StatusFromRecord;
  PortRecord port{};
  port.ModemStatus = 0xBB;  // DCD, DSR, CTS and the change bits 0, 1, 3
  EXPECT_TRUE(CarrierDetect(&port));
  EXPECT_TRUE(askedWithInterruptsOff);
  EXPECT_EQ(port.ModemStatus, 0xBB);

  EXPECT_EQ(ReadModemStatus(&port, 0x0F), 0xBB);
  EXPECT_EQ(port.ModemStatus, 0x0B);
  EXPECT_TRUE(platform::host::InterruptsEnabled());

  port.ModemStatus = 0x3B;
  EXPECT_FALSE(CarrierDetect(&port));
  // Without a port there is no line at all.
  EXPECT_FALSE(CarrierDetect(nullptr));
}

TEST_F(CommTableTest, InterruptFlagOfTheCallerIsKept) {
  ActiveDriver.GetModemStatus = StatusFromRecord;
  PortRecord port{};
  port.ModemStatus = 0x80;
  uint16_t flags = platform::DisableInterrupts();
  ReadModemStatus(&port, 0xFF);
  EXPECT_FALSE(platform::host::InterruptsEnabled());
  platform::RestoreFlags(flags);
  EXPECT_TRUE(platform::host::InterruptsEnabled());
}

struct FlushCall {
  PortRecord* port;
  bool input, output;
};
std::vector<FlushCall> flushCalls;
void RecordFlush(PortRecord* port, bool input, bool output) { flushCalls.push_back({port, input, output}); }

TEST_F(CommTableTest, FlushInputAndBaseAddress) {
  ActiveDriver.FlushBuffers = RecordFlush;
  flushCalls.clear();
  PortRecord port{};
  port.BaseAddress = 0x2F8;
  FlushInput(&port);
  ASSERT_EQ(flushCalls.size(), 1u);
  EXPECT_EQ(flushCalls[0].port, &port);
  EXPECT_TRUE(flushCalls[0].input);
  EXPECT_FALSE(flushCalls[0].output);
  EXPECT_EQ(PortBaseAddress(&port), 0x2F8);
}

std::vector<std::string> handlerCalls;
void RecordingHandler(uint32_t data, uint16_t& code) {
  handlerCalls.push_back(std::to_string(data) + ":" + std::to_string(code));
  code = 1;  // the handler's own copy; CommResult is already set
}

TEST_F(CommTableTest, ReportErrorCallsOnlyAHandlerOtherThanTheDefault) {
  handlerCalls.clear();
  PortRecord port{};
  port.ErrorHandler = NoErrorHandler;
  ActiveDriver.ReportError(12922, &port);
  EXPECT_EQ(GetCommResult(), 12922);
  EXPECT_TRUE(handlerCalls.empty());

  port.ErrorHandler = RecordingHandler;
  port.ErrorHandlerData = 0x12345678;
  ActiveDriver.ReportError(12921, &port);
  EXPECT_EQ(GetCommResult(), 12921);
  EXPECT_EQ(handlerCalls, std::vector<std::string>{"305419896:12921"});
}

TEST_F(CommTableTest, PortsTakeTheLowestFreeSlotOfTheirDriver) {
  PortRecord ports[40] = {};
  ASSERT_TRUE(TakePortSlot(&ports[0], kFirstFossilSlot));
  EXPECT_EQ(ports[0].Slot, 9);
  ASSERT_TRUE(TakePortSlot(&ports[1], kFirstUartSlot));
  EXPECT_EQ(ports[1].Slot, 1);
  ASSERT_TRUE(TakePortSlot(&ports[2], kFirstUartSlot));
  EXPECT_EQ(ports[2].Slot, 2);
  ASSERT_TRUE(TakePortSlot(&ports[3], kFirstFossilSlot));
  EXPECT_EQ(ports[3].Slot, 10);
  EXPECT_EQ(PortInSlot(9), &ports[0]);
  EXPECT_EQ(PortInSlot(3), nullptr);
  EXPECT_EQ(PortInSlot(0), nullptr);
  EXPECT_EQ(PortInSlot(37), nullptr);

  ReleasePortSlot(&ports[1]);
  ASSERT_TRUE(TakePortSlot(&ports[4], kFirstUartSlot));
  EXPECT_EQ(ports[4].Slot, 1);

  // Fill every slot: the UART side from 1 finds the gaps, then nothing.
  int taken = 4;
  while (TakePortSlot(&ports[++taken], kFirstUartSlot)) {
  }
  EXPECT_EQ(taken, 5 + 32);  // 32 slots were still free
  EXPECT_FALSE(TakePortSlot(&ports[39], kFirstFossilSlot));
}

// Two drivers' close operations, each noting which port it closed.
std::vector<std::string> closeLog;
void CloseLikeDriver(const char* driver, PortHandle& handle) {
  closeLog.push_back(std::string(driver) + " slot " + std::to_string(handle->Slot));
  ReleasePortSlot(handle);
  handle = nullptr;
}
void CloseUartPort(PortHandle& handle) { CloseLikeDriver("uart", handle); }
void CloseFossilPort(PortHandle& handle) { CloseLikeDriver("fossil", handle); }
void EarlierExitStep() { closeLog.push_back("earlier exit step"); }

TEST_F(CommTableTest, CloseAllPortsClosesEachPortByItsOwnDriverInSlotOrder) {
  closeLog.clear();
  PortRecord fossil{}, uart{};
  fossil.CloseProc = CloseFossilPort;
  uart.CloseProc = CloseUartPort;
  ASSERT_TRUE(TakePortSlot(&fossil, kFirstFossilSlot));
  ASSERT_TRUE(TakePortSlot(&uart, kFirstUartSlot));
  // The table has moved on to another driver since the ports were opened.
  InstallUnsupportedDriver();

  ExitStepBeforePorts = EarlierExitStep;
  platform::SetExitStep(CloseAllPorts);
  CloseAllPorts();
  EXPECT_EQ(closeLog, (std::vector<std::string>{"uart slot 1", "fossil slot 9"}));
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(PortInSlot(9), nullptr);
  EXPECT_EQ(platform::GetExitStep(), EarlierExitStep);
}

// A close operation that only empties the handle it is given: the slot ends
// empty only when CloseAllPorts hands over the slot itself.
void CloseByHandleOnly(PortHandle& handle) {
  closeLog.push_back("handle only slot " + std::to_string(handle->Slot));
  handle = nullptr;
}

TEST_F(CommTableTest, CloseAllPortsHandsEachCloseOperationTheSlotItself) {
  closeLog.clear();
  PortRecord first{}, second{};
  first.CloseProc = CloseByHandleOnly;
  second.CloseProc = CloseByHandleOnly;
  ASSERT_TRUE(TakePortSlot(&first, kFirstUartSlot));
  ASSERT_TRUE(TakePortSlot(&second, kFirstFossilSlot));
  ExitStepBeforePorts = nullptr;
  CloseAllPorts();
  EXPECT_EQ(closeLog, (std::vector<std::string>{"handle only slot 1", "handle only slot 9"}));
  EXPECT_EQ(PortInSlot(1), nullptr);
  EXPECT_EQ(PortInSlot(9), nullptr);
}

// A program that initialises the layer after its own exit step and leaves a
// port open: the port is closed at the end, and the program's step runs after.
void ProgramWithAnOpenPort() {
  platform::SetExitStep(EarlierExitStep);
  CommInit();
  static PortRecord port;
  port = PortRecord{};
  port.CloseProc = CloseUartPort;
  TakePortSlot(&port, kFirstUartSlot);

  PortHandle handle = nullptr;
  OpenPort(handle, 0, 5000, 5000);
  closeLog.push_back("open result " + std::to_string(GetCommResult()));
  closeLog.push_back(ActiveDriver.ReportError == ReportError ? "layer's ReportError" : "other ReportError");
}

TEST_F(CommTableTest, CommInitRegistersTheExitStepAndLeavesTheUartDriverInForce) {
  closeLog.clear();
  const char* argv[] = {"C:\\DOORS\\PROGRAM.EXE"};
  EXPECT_EQ(platform::host::RunProgram(ProgramWithAnOpenPort, 1, argv), 0);
  // The UART driver finds no UART on a machine without serial hardware.
  EXPECT_EQ(closeLog, (std::vector<std::string>{"open result 8906", "layer's ReportError", "uart slot 1",
                                                "earlier exit step"}));
}

}  // namespace
