// The offsets of every node-file field the kit reads, pinned by the numbers
// of the BBS's file layout, written out here and not taken from the kit: a
// changed constant in the kit's layout shows as a row that no longer holds.
#include "kit/base/node_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct OffsetRow {
  const char* field;
  unsigned kit;       // the kit's layout constant
  unsigned expected;  // the byte where the BBS keeps the field
};

TEST(NodeImages, NodeRecordFieldOffsets) {
  const OffsetRow rows[] = {
      {"UserName", NodeRecordLayout::UserName, 0},
      {"UserLocation", NodeRecordLayout::UserLocation, 31},
      {"UserPassword", NodeRecordLayout::UserPassword, 62},
      {"PhoneNumber", NodeRecordLayout::PhoneNumber, 78},
      {"LastCallTime", NodeRecordLayout::LastCallTime, 94},
      {"LastCallDate", NodeRecordLayout::LastCallDate, 103},
      {"BirthDate", NodeRecordLayout::BirthDate, 121},
      {"ExpirationDate", NodeRecordLayout::ExpirationDate, 130},
      {"MessagesPosted", NodeRecordLayout::MessagesPosted, 1139},
      {"MessagesReceived", NodeRecordLayout::MessagesReceived, 1141},
      {"SecurityLevel", NodeRecordLayout::SecurityLevel, 1143},
      {"LastConference", NodeRecordLayout::LastConference, 1145},
      {"TimesCalled", NodeRecordLayout::TimesCalled, 1147},
      {"UploadCount", NodeRecordLayout::UploadCount, 1149},
      {"DownloadCount", NodeRecordLayout::DownloadCount, 1151},
      {"Ratio", NodeRecordLayout::Ratio, 1153},
      {"RatioType", NodeRecordLayout::RatioType, 1155},
      {"ScreenLines", NodeRecordLayout::ScreenLines, 1157},
      {"ComputerType", NodeRecordLayout::ComputerType, 1159},
      {"TimePerDay", NodeRecordLayout::TimePerDay, 1161},
      {"DailyDownloadLimit", NodeRecordLayout::DailyDownloadLimit, 1165},
      {"DownloadedTodayK", NodeRecordLayout::DownloadedTodayK, 1169},
      {"UploadKilobytes", NodeRecordLayout::UploadKilobytes, 1173},
      {"DownloadKilobytes", NodeRecordLayout::DownloadKilobytes, 1177},
      {"TopUploadCps", NodeRecordLayout::TopUploadCps, 1260},
      {"TopDownloadCps", NodeRecordLayout::TopDownloadCps, 1262},
      {"AltGraphics", NodeRecordLayout::AltGraphics, 1271},
      {"ComPortNumber", NodeRecordLayout::ComPortNumber, 1306},
      {"BaudRate", NodeRecordLayout::BaudRate, 1307},
      {"DteRateTens", NodeRecordLayout::DteRateTens, 1311},
      {"CurrentConference", NodeRecordLayout::CurrentConference, 1315},
      {"NodeNumber", NodeRecordLayout::NodeNumber, 1316},
      {"TimeLeft", NodeRecordLayout::TimeLeft, 1317},
      {"AnsiEnabled", NodeRecordLayout::AnsiEnabled, 1319},
      {"UserRecordNumber", NodeRecordLayout::UserRecordNumber, 1320},
      {"LocalSession", NodeRecordLayout::LocalSession, 1383},
      {"record size", NodeRecordLayout::kSize, 1704},
  };
  for (const OffsetRow& row : rows) EXPECT_EQ(row.kit, row.expected) << row.field;
}

TEST(NodeImages, NodeConfigFieldOffsets) {
  const OffsetRow rows[] = {
      {"PortNumber", NodeConfigLayout::PortNumber, 1},
      {"PortSpeed", NodeConfigLayout::PortSpeed, 3},
      {"BoardName", NodeConfigLayout::BoardName, 501},
      {"SysopName", NodeConfigLayout::SysopName, 532},
      {"ComputerTypeNames", NodeConfigLayout::ComputerTypeNames, 1232},
      {"ColourString1", NodeConfigImage::ColourStringOffset(1), 1920},
      {"ColourString2", NodeConfigImage::ColourStringOffset(2), 1931},
      {"ColourString3", NodeConfigImage::ColourStringOffset(3), 1942},
      {"ColourString4", NodeConfigImage::ColourStringOffset(4), 1953},
      {"ColourString5", NodeConfigImage::ColourStringOffset(5), 3662},
      {"ColourString6", NodeConfigImage::ColourStringOffset(6), 3673},
      {"CommDriver", NodeConfigLayout::CommDriver, 5056},
      {"BbsLocation", NodeConfigLayout::BbsLocation, 5271},
      {"record size", NodeConfigLayout::kSize, 15211},
  };
  for (const OffsetRow& row : rows) EXPECT_EQ(row.kit, row.expected) << row.field;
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
  const char name[] = "\x03" "Ann";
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
  const char amiga[] = "\x05" "Amiga";
  std::memcpy(config.Bytes + 1232 + 16 * 2, amiga, 6);
  EXPECT_EQ(config.PortNumber(), 2);
  EXPECT_EQ(config.PortSpeed(), 288);
  TextView type = config.ComputerTypeName(2);
  EXPECT_EQ(std::string(type.chars, type.length), "Amiga");
}

}  // namespace
