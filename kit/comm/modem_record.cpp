// Creating the modem record with its defaults.
#include "kit/comm/modem_record.h"

#include "kit/base/utilities.h"
#include "kit/comm/hayes_tables.h"

// Builds a modem record from constant defaults and hands it over only once it is complete, so the
// caller's pointer is either null or refers to a filled record. The record borrows the three Hayes
// tables, which are constant data, and must not free them.
ModemRecord* KitModem = nullptr;

namespace {

// Each entry is minimum, maximum, value, and its index is the register number: entry 7, S7, ranges
// from 1 to 255 and starts at 30.
const SRegister kSRegisterDefaults[kSRegisterCount] = {
    {0, 255, 0},  {0, 255, 0}, {0, 127, 43}, {0, 127, 13}, {0, 127, 10}, {0, 32, 8},    {0, 255, 2},
    {1, 255, 30}, {0, 255, 2}, {1, 255, 6},  {1, 255, 7},  {1, 255, 70}, {20, 255, 50},
};
const uint8_t kSettingDefaults[7] = {1, 40, 1, 13, 13, 10, '/'};
const uint16_t kShortWaitTicks = 182;  // 10 seconds
const uint16_t kLongWaitTicks = 1092;  // 60 seconds
const uint8_t kCarriageReturn = 13;

// The tables differ in type because capacity is a template argument; this reduces each to a
// pointer past its label and a size, 110 for HayesCommands.
template <typename Table>
HayesTableRef RefTo(const Table& table) {
  return HayesTableRef{table.bytes, Table::TableCapacity()};
}

}  // namespace

void CreateModemRecord(ModemRecord*& modem, PortRecord* port) {
  SetCommResult(kCommOk);
  modem = nullptr;
  void* block = nullptr;
  if (!AllocBlock(block, sizeof(ModemRecord))) {
    ActiveDriver.ReportError(kCommNoMemory, port);
    return;
  }
  // No constructor runs on the block, so a field added to ModemRecord needs its own assignment
  // below.
  ModemRecord* record = static_cast<ModemRecord*>(block);
  record->Port = port;
  record->Text.Clear();
  record->TextState = 0;
  for (uint8_t i = 0; i < kSRegisterCount; ++i) record->SRegisters[i] = kSRegisterDefaults[i];
  for (uint8_t i = 0; i < sizeof kSettingDefaults; ++i) record->Settings[i] = kSettingDefaults[i];
  record->ShortWait = kShortWaitTicks;
  record->LongWait = kLongWaitTicks;
  record->Retries = 2;
  record->Flags = 0;
  record->Prefix.Assign("AT");
  record->Terminator = kCarriageReturn;
  record->ReplyWord = 0;
  record->ReplyByte1 = 0;
  record->ReplyByte2 = 0;
  record->Commands = RefTo(HayesCommands);
  record->Responses = RefTo(HayesResponses);
  record->Codes = RefTo(HayesCodes);
  record->UserData = 0;
  modem = record;
}
