// The offsets of every node-file field the kit reads, pinned by the numbers
// of the BBS's file layout, written out here and not taken from the kit: a
// changed constant in the kit's layout shows as a row that no longer holds.
#include "kit/base/node_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

struct OffsetRow {
  const char* field;
  unsigned kit;       // the kit's layout constant
  unsigned expected;  // the byte where the BBS keeps the field
};

TEST(NodeImages, NodeRecordFieldOffsets) {
  const OffsetRow rows[] = {
      {"UserName", NodeRecordLayout::UserName.Offset, 0},
      {"UserLocation", NodeRecordLayout::UserLocation.Offset, 31},
      {"UserPassword", NodeRecordLayout::UserPassword.Offset, 62},
      {"PhoneNumber", NodeRecordLayout::PhoneNumber.Offset, 78},
      {"LastCallTime", NodeRecordLayout::LastCallTime.Offset, 94},
      {"LastCallDate", NodeRecordLayout::LastCallDate.Offset, 103},
      {"BirthDate", NodeRecordLayout::BirthDate.Offset, 121},
      {"ExpirationDate", NodeRecordLayout::ExpirationDate.Offset, 130},
      {"MessagesPosted", NodeRecordLayout::MessagesPosted.Offset, 1139},
      {"MessagesReceived", NodeRecordLayout::MessagesReceived.Offset, 1141},
      {"SecurityLevel", NodeRecordLayout::SecurityLevel.Offset, 1143},
      {"LastConference", NodeRecordLayout::LastConference.Offset, 1145},
      {"TimesCalled", NodeRecordLayout::TimesCalled.Offset, 1147},
      {"UploadCount", NodeRecordLayout::UploadCount.Offset, 1149},
      {"DownloadCount", NodeRecordLayout::DownloadCount.Offset, 1151},
      {"Ratio", NodeRecordLayout::Ratio.Offset, 1153},
      {"RatioType", NodeRecordLayout::RatioType.Offset, 1155},
      {"ScreenLines", NodeRecordLayout::ScreenLines.Offset, 1157},
      {"ComputerType", NodeRecordLayout::ComputerType.Offset, 1159},
      {"TimePerDay", NodeRecordLayout::TimePerDay.Offset, 1161},
      {"DailyDownloadLimit", NodeRecordLayout::DailyDownloadLimit.Offset, 1165},
      {"DownloadedTodayK", NodeRecordLayout::DownloadedTodayK.Offset, 1169},
      {"UploadKilobytes", NodeRecordLayout::UploadKilobytes.Offset, 1173},
      {"DownloadKilobytes", NodeRecordLayout::DownloadKilobytes.Offset, 1177},
      {"TopUploadCps", NodeRecordLayout::TopUploadCps.Offset, 1260},
      {"TopDownloadCps", NodeRecordLayout::TopDownloadCps.Offset, 1262},
      {"AltGraphics", NodeRecordLayout::AltGraphics.Offset, 1271},
      {"ComPortNumber", NodeRecordLayout::ComPortNumber.Offset, 1306},
      {"BaudRate", NodeRecordLayout::BaudRate.Offset, 1307},
      {"DteRateTens", NodeRecordLayout::DteRateTens.Offset, 1311},
      {"CurrentConference", NodeRecordLayout::CurrentConference.Offset, 1315},
      {"NodeNumber", NodeRecordLayout::NodeNumber.Offset, 1316},
      {"TimeLeft", NodeRecordLayout::TimeLeft.Offset, 1317},
      {"AnsiEnabled", NodeRecordLayout::AnsiEnabled.Offset, 1319},
      {"UserRecordNumber", NodeRecordLayout::UserRecordNumber.Offset, 1320},
      {"LocalSession", NodeRecordLayout::LocalSession.Offset, 1383},
      {"record size", NodeRecordLayout::kSize, 1704},
  };
  for (const OffsetRow& row : rows) EXPECT_EQ(row.kit, row.expected) << row.field;
}

TEST(NodeImages, NodeConfigFieldOffsets) {
  const OffsetRow rows[] = {
      {"PortNumber", NodeConfigLayout::PortNumber.Offset, 1},
      {"PortSpeed", NodeConfigLayout::PortSpeed.Offset, 3},
      {"BoardName", NodeConfigLayout::BoardName.Offset, 501},
      {"SysopName", NodeConfigLayout::SysopName.Offset, 532},
      {"ComputerTypeNames", NodeConfigLayout::ComputerTypeNames.Offset, 1232},
      {"ColourString1", NodeConfigImage::ColourStringOffset(1), 1920},
      {"ColourString2", NodeConfigImage::ColourStringOffset(2), 1931},
      {"ColourString3", NodeConfigImage::ColourStringOffset(3), 1942},
      {"ColourString4", NodeConfigImage::ColourStringOffset(4), 1953},
      {"ColourString5", NodeConfigImage::ColourStringOffset(5), 3662},
      {"ColourString6", NodeConfigImage::ColourStringOffset(6), 3673},
      {"CommDriver", NodeConfigLayout::CommDriver.Offset, 5056},
      {"BbsLocation", NodeConfigLayout::BbsLocation.Offset, 5271},
      {"record size", NodeConfigLayout::kSize, 15211},
  };
  for (const OffsetRow& row : rows) EXPECT_EQ(row.kit, row.expected) << row.field;
}

// The capacity of every text field, and the kind each accessor reads, as
// the BBS's file layout gives them: the accessors take both from the layout
// table, so a changed entry there shows here.
TEST(NodeImages, TextCapacitiesAndAccessorKinds) {
  const OffsetRow capacities[] = {
      {"UserName", NodeRecordLayout::UserName.Capacity, 30},
      {"UserLocation", NodeRecordLayout::UserLocation.Capacity, 30},
      {"UserPassword", NodeRecordLayout::UserPassword.Capacity, 15},
      {"PhoneNumber", NodeRecordLayout::PhoneNumber.Capacity, 15},
      {"LastCallTime", NodeRecordLayout::LastCallTime.Capacity, 8},
      {"LastCallDate", NodeRecordLayout::LastCallDate.Capacity, 8},
      {"BirthDate", NodeRecordLayout::BirthDate.Capacity, 8},
      {"ExpirationDate", NodeRecordLayout::ExpirationDate.Capacity, 8},
      {"BoardName", NodeConfigLayout::BoardName.Capacity, 30},
      {"SysopName", NodeConfigLayout::SysopName.Capacity, 255},
      {"ComputerTypeNames", NodeConfigLayout::ComputerTypeNames.Capacity, 15},
      {"ColourString1", NodeConfigLayout::ColourString1.Capacity, 10},
      {"ColourString6", NodeConfigLayout::ColourString6.Capacity, 10},
      {"BbsLocation", NodeConfigLayout::BbsLocation.Capacity, 255},
  };
  for (const OffsetRow& row : capacities) EXPECT_EQ(row.kit, row.expected) << row.field;

  const NodeRecordImage* r = nullptr;  // only for decltype, never read
  static_assert(std::is_same_v<decltype(r->UserName()), TextView>);
  static_assert(std::is_same_v<decltype(r->LastCallDate()), TextView>);
  static_assert(std::is_same_v<decltype(r->SecurityLevel()), uint16_t>);
  static_assert(std::is_same_v<decltype(r->ComputerType()), uint16_t>);
  static_assert(std::is_same_v<decltype(r->DailyDownloadLimit()), int32_t>);
  static_assert(std::is_same_v<decltype(r->DownloadKilobytes()), int32_t>);
  static_assert(std::is_same_v<decltype(r->AltGraphics()), bool>);
  static_assert(std::is_same_v<decltype(r->ComPortNumber()), uint8_t>);
  static_assert(std::is_same_v<decltype(r->BaudRate()), int32_t>);
  static_assert(std::is_same_v<decltype(r->CurrentConference()), uint8_t>);
  static_assert(std::is_same_v<decltype(r->NodeNumber()), uint8_t>);
  static_assert(std::is_same_v<decltype(r->TimeLeft()), int16_t>);
  static_assert(std::is_same_v<decltype(r->LocalSession()), bool>);
  const NodeConfigImage* c = nullptr;
  static_assert(std::is_same_v<decltype(c->PortNumber()), uint16_t>);
  static_assert(std::is_same_v<decltype(c->PortSpeed()), uint16_t>);
  static_assert(std::is_same_v<decltype(c->BoardName()), TextView>);
  static_assert(std::is_same_v<decltype(c->CommDriver()), uint8_t>);
}

// The compile-time check of a layout table takes fields in ascending order
// that stay apart and inside the record, and refuses any other.
TEST(NodeImages, LayoutCheckRefusesOverlapsDisorderAndOverruns) {
  constexpr ImageField kApart[] = {NumberField("A", 0, FieldType::U16), StringField("B", 2, 3),
                                   StringArrayField("C", 6, 2, 3, 4)};
  EXPECT_TRUE(FieldsInOrder(kApart, 17));
  EXPECT_FALSE(FieldsInOrder(kApart, 16));  // C's last entry ends at byte 17
  constexpr ImageField kOverlapping[] = {NumberField("A", 0, FieldType::S32),
                                         NumberField("B", 3, FieldType::U8)};
  EXPECT_FALSE(FieldsInOrder(kOverlapping, 100));
  constexpr ImageField kBackwards[] = {NumberField("A", 4, FieldType::U8),
                                       NumberField("B", 0, FieldType::U8)};
  EXPECT_FALSE(FieldsInOrder(kBackwards, 100));
  // Entries of 16 bytes, 15 apart.
  constexpr ImageField kCrowdedArray[] = {StringArrayField("A", 0, 15, 3, 15)};
  EXPECT_FALSE(FieldsInOrder(kCrowdedArray, 100));
}

// The readers take their bytes from those offsets: each value is planted at
// its byte in an otherwise zero image and read back, little-endian and
// signed where the field is.
TEST(NodeImages, ReadersTakeTheirFieldsBytes) {
  static NodeRecordImage record;
  std::memset(record.Bytes, 0, sizeof record.Bytes);
  const uint8_t downloads[] = {0xFE, 0xFF, 0xFF, 0xFF};
  std::memcpy(record.Bytes + 1177, downloads, 4);
  record.Bytes[1173] = 0x40;
  record.Bytes[1174] = 0xE2;
  record.Bytes[1175] = 0x01;
  record.Bytes[1317] = 0xFB;
  record.Bytes[1318] = 0xFF;
  record.Bytes[1143] = 0x34;
  record.Bytes[1144] = 0x12;
  record.Bytes[1306] = 3;
  record.Bytes[1383] = 1;
  const char name[] =
      "\x03"
      "Ann";
  std::memcpy(record.Bytes + 0, name, 4);
  EXPECT_EQ(record.DownloadKilobytes(), -2);
  EXPECT_EQ(record.UploadKilobytes(), 123456);
  EXPECT_EQ(record.TimeLeft(), -5);
  EXPECT_EQ(record.SecurityLevel(), 0x1234);
  EXPECT_EQ(record.ComPortNumber(), 3);
  EXPECT_TRUE(record.LocalSession());
  EXPECT_EQ(std::string(record.UserName().chars, record.UserName().length), "Ann");

  static NodeConfigImage config;
  std::memset(config.Bytes, 0, sizeof config.Bytes);
  config.Bytes[1] = 2;
  config.Bytes[3] = 0x20;
  config.Bytes[4] = 0x01;
  const char amiga[] =
      "\x05"
      "Amiga";
  std::memcpy(config.Bytes + 1232 + 16 * 2, amiga, 6);
  EXPECT_EQ(config.PortNumber(), 2);
  EXPECT_EQ(config.PortSpeed(), 288);
  TextView type = config.ComputerTypeName(2);
  EXPECT_EQ(std::string(type.chars, type.length), "Amiga");
  // The 43 names end where the colour strings begin: the last one reads, the
  // next index gives an empty text and not colour string 1.
  const char last[] =
      "\x04"
      "Last";
  std::memcpy(config.Bytes + 1232 + 16 * 42, last, 5);
  config.Bytes[1920] = 3;
  type = config.ComputerTypeName(42);
  EXPECT_EQ(std::string(type.chars, type.length), "Last");
  EXPECT_EQ(config.ComputerTypeName(43).length, 0);
  EXPECT_EQ(config.ComputerTypeName(65535).length, 0);
}

}  // namespace
