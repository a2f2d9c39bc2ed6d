// The modem record's defaults and the three Hayes tables, byte for byte.
#include "kit/comm/modem_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/base/utilities.h"
#include "kit/comm/driver_table.h"
#include "kit/comm/hayes_tables.h"
#include "kit/comm/port_record.h"
#include "platform/host/host_runtime.h"

namespace {

// The tables as their bytes, written out from the table rows.
std::vector<uint8_t> Command(uint8_t number, const std::string& text, uint8_t flags) {
  // The length byte counts what follows it: flags, text and number, hence the 2. Command(1, "A",
  // 7) gives 3, 7, 'A', 1.
  std::vector<uint8_t> entry{static_cast<uint8_t>(text.size() + 2), flags};
  entry.insert(entry.end(), text.begin(), text.end());
  entry.push_back(number);
  return entry;
}
// There are no flags here, so the length covers just the text and the code: Response("OK", 0)
// gives 3, 'O', 'K', 0.
std::vector<uint8_t> Response(const std::string& text, uint8_t code) {
  std::vector<uint8_t> entry{static_cast<uint8_t>(text.size() + 1)};
  entry.insert(entry.end(), text.begin(), text.end());
  entry.push_back(code);
  return entry;
}

// Takes the area at its full declared size, so the zeroes behind the last entry are compared as
// well.
template <typename Table>
std::vector<uint8_t> Area(const Table& table) {
  return std::vector<uint8_t>(table.bytes, table.bytes + sizeof table.bytes);
}
// The length comes from the table's own field, so the label needs no terminating zero.
template <typename Table>
std::string Label(const Table& table) {
  return std::string(table.label, table.labelLength);
}

// Joins the entries, adds the end mark and pads with zeroes to the capacity. Entries longer than
// the capacity would be cut without notice, so it must be large enough: the commands take 85 bytes
// and the mark 1, which leaves 24 zeroes of 110.
std::vector<uint8_t> Filled(std::vector<std::vector<uint8_t>> entries, std::vector<uint8_t> end,
                            size_t capacity) {
  std::vector<uint8_t> bytes;
  for (auto& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
  bytes.insert(bytes.end(), end.begin(), end.end());
  bytes.resize(capacity, 0);
  return bytes;
}

TEST(HayesTablesTest, EachTableFollowsItsLabelAndFillsItsAreaWithZeroes) {
  // The numbers are part of the format: "S" stands twice, as 11 and 12, and 18 is left out.
  // Closing that gap would change the bytes.
  std::vector<uint8_t> commands =
      Filled({Command(1, "A", 7),  Command(2, "A/", 0),  Command(3, "C", 3),   Command(4, "D", 15),
              Command(5, "E", 3),  Command(6, "F", 3),   Command(7, "H", 3),   Command(8, "M", 3),
              Command(9, "O", 3),  Command(10, "Q", 3),  Command(11, "S", 3),  Command(12, "S", 3),
              Command(13, "P", 3), Command(14, "V", 3),  Command(15, "X", 3),  Command(16, "Z", 3),
              Command(17, "T", 3), Command(19, "&C", 3), Command(20, "&D", 3), Command(21, "+++", 0)},
             {0}, 110);
  // "NO DIAL" and "NO TONE" share code 6, and "OK" comes last with code 0. The entries fill 80 of
  // the 120 bytes, the end mark the next one.
  std::vector<uint8_t> responses =
      Filled({Response("CONNECT", 1), Response("NO CARRIER", 3), Response("ERROR", 4), Response("NO DIAL", 6),
              Response("NO TONE", 6), Response("BUSY", 7), Response("NO ANSWER", 8), Response("VOICE", 9),
              Response("RING", 2), Response("OK", 0)},
             {0}, 120);
  // Rows of four bytes without a length. The first row starts with 0, so a zero could not mark the
  // end, and 0xFF does it instead.
  std::vector<uint8_t> codes = Filled({{0, 0, 0, 0},
                                       {1, 0, 2, 1},
                                       {2, 0, 0, 2},
                                       {3, 0, 0, 3},
                                       {4, 0, 0, 4},
                                       {5, 0, 8, 1},
                                       {6, 0, 0, 6},
                                       {7, 0, 0, 7},
                                       {8, 0, 0, 8},
                                       {9, 0, 0, 99},
                                       {10, 0, 16, 1}},
                                      {0xFF}, 60);
  EXPECT_EQ(Label(HayesCommands), "hayes commands");
  EXPECT_EQ(Label(HayesResponses), "hayes responses");
  EXPECT_EQ(Label(HayesCodes), "hayes codes");
  EXPECT_EQ(Area(HayesCommands), commands);
  EXPECT_EQ(Area(HayesResponses), responses);
  EXPECT_EQ(Area(HayesCodes), codes);
  // Stored directly after the label.
  EXPECT_EQ(reinterpret_cast<const char*>(HayesCommands.bytes), HayesCommands.label + 14);
}

TEST(ModemRecordTest, ANewRecordHoldsTheDefaults) {
  platform::host::SetHeapLimit(-1);
  InstallHeapFailurePolicy();
  PortRecord port{};
  // Neither null nor a real record, so the checks below pass only if the call sets the reference
  // itself.
  ModemRecord* modem = reinterpret_cast<ModemRecord*>(1);
  // A leftover result that a successful creation has to replace with 0.
  SetCommResult(77);
  CreateModemRecord(modem, &port);
  ASSERT_NE(modem, nullptr);
  EXPECT_EQ(GetCommResult(), 0);
  EXPECT_EQ(modem->Port, &port);
  EXPECT_EQ(modem->Text.length, 0);
  EXPECT_EQ(std::string(modem->Prefix.chars, modem->Prefix.length), "AT");
  EXPECT_EQ(modem->Terminator, 13);
  EXPECT_EQ(modem->ShortWait, 182);
  EXPECT_EQ(modem->LongWait, 1092);
  EXPECT_EQ(modem->Commands.Table, HayesCommands.bytes);
  EXPECT_EQ(modem->Commands.Capacity, 110);
  EXPECT_EQ(modem->Responses.Table, HayesResponses.bytes);
  EXPECT_EQ(modem->Responses.Capacity, 120);
  EXPECT_EQ(modem->Codes.Table, HayesCodes.bytes);
  EXPECT_EQ(modem->Codes.Capacity, 60);
  // One row for each register from S0 to S12: lowest value, highest value, default. S7, for
  // example, accepts 1 to 255 and starts at 30.
  const uint8_t sRegisters[13][3] = {{0, 255, 0}, {0, 255, 0},  {0, 127, 43}, {0, 127, 13}, {0, 127, 10},
                                     {0, 32, 8},  {0, 255, 2},  {1, 255, 30}, {0, 255, 2},  {1, 255, 6},
                                     {1, 255, 7}, {1, 255, 70}, {20, 255, 50}};
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(modem->SRegisters[i].Minimum, sRegisters[i][0]) << "S" << i;
    EXPECT_EQ(modem->SRegisters[i].Maximum, sRegisters[i][1]) << "S" << i;
    EXPECT_EQ(modem->SRegisters[i].Value, sRegisters[i][2]) << "S" << i;
  }
  EXPECT_EQ(std::vector<uint8_t>(modem->Settings, modem->Settings + 7),
            (std::vector<uint8_t>{1, 40, 1, 13, 13, 10, '/'}));
  // The record belongs to the caller of CreateModemRecord and goes back with the size of the whole
  // record.
  void* block = modem;
  FreeBlock(block, sizeof(ModemRecord));
}

// At file level because the error handler is a plain function and cannot carry a test's own
// variable.
std::vector<uint16_t> reported;
void NoteCode(uint32_t, uint16_t& code) { reported.push_back(code); }

TEST(ModemRecordTest, WithoutMemoryTheReferenceStaysEmptyAnd8IsReported) {
  InstallHeapFailurePolicy();
  // The error travels through the driver table, so the table needs a ReportError before the
  // creation fails; that in turn reaches the handler set in the port.
  ActiveDriver.ReportError = ReportError;
  PortRecord port{};
  port.ErrorHandler = NoteCode;
  reported.clear();
  // Ten bytes are too few for the record, so the allocation fails.
  platform::host::SetHeapLimit(10);
  ModemRecord* modem = reinterpret_cast<ModemRecord*>(1);
  CreateModemRecord(modem, &port);
  // The limit is process-wide and is lifted before the checks, so a failing check cannot leave it
  // in force for later tests.
  platform::host::SetHeapLimit(-1);
  // The reference started as 1, so null here was put there by the failed creation.
  EXPECT_EQ(modem, nullptr);
  EXPECT_EQ(GetCommResult(), 8);
  EXPECT_EQ(reported, std::vector<uint16_t>{8});  // through the table's ReportError, with the port
}

}  // namespace
