// A fresh emulated PC for tests of the serial drivers: no devices, a fixed
// clock, the heap policy that answers null, an empty port-slot table and
// free interrupt entries, the UART driver in the table, and the port-number
// tables and Com34Mode kept as the test found them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/comm/driver_table.h"
#include "kit/comm/port_record.h"
#include "kit/comm/uart_driver.h"

class SerialFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Lets emulated time pass (characters move, interrupts are delivered).
  static void RunFor(uint64_t microseconds);
  // Whether `bytes` more bytes could be allocated now: with a heap limit
  // set, a check that every block given back came back.
  static bool HeapHas(uint16_t bytes);

  PortHandle port = nullptr;

 private:
  uint16_t savedBase[kUartPortCount];
  uint8_t savedIrq[kUartPortCount];
  uint8_t savedVector[kUartPortCount];
  uint8_t savedCom34Mode = 0;
};
