// The two node files of the BBS as byte images: PCEDOOR.DA<n> (the
// caller now on line) and EXPRESS.CF<n> (the node's configuration). Only the
// fields below are interpreted; every other byte, and the unused tail of every
// string field, is carried back to the file unchanged.
#pragma once
#include "kit/base/byte_image.h"

// Field offsets of PCEDOOR.DA<n>.
namespace NodeRecordLayout {
enum : uint16_t {
  kSize = 1704,
  UserName = 0x000,          // string, capacity 30
  UserLocation = 0x01F,      // string, capacity 30
  UserPassword = 0x03E,      // string, capacity 15
  PhoneNumber = 0x04E,       // string, capacity 15
  LastCallTime = 0x05E,      // string, capacity 8
  LastCallDate = 0x067,      // date (string, capacity 8)
  BirthDate = 0x079,         // date
  ExpirationDate = 0x082,    // date
  MessagesPosted = 0x473,    // u16
  MessagesReceived = 0x475,  // u16
  SecurityLevel = 0x477,     // u16
  LastConference = 0x479,    // u16
  TimesCalled = 0x47B,       // u16
  UploadCount = 0x47D,       // u16
  DownloadCount = 0x47F,     // u16
  Ratio = 0x481,             // u16
  RatioType = 0x483,         // u16
  ScreenLines = 0x485,       // u16
  ComputerType = 0x487,      // u16
  TimePerDay = 0x489,        // u16
  DailyDownloadLimit = 0x48D,// s32
  DownloadedTodayK = 0x491,  // s32
  UploadKilobytes = 0x495,   // s32
  DownloadKilobytes = 0x499, // s32
  TopUploadCps = 0x4EC,      // u16
  TopDownloadCps = 0x4EE,    // u16
  AltGraphics = 0x4F7,       // flag
  ComPortNumber = 0x51A,     // u8
  BaudRate = 0x51B,          // s32
  DteRateTens = 0x51F,       // s32
  CurrentConference = 0x523, // u8
  NodeNumber = 0x524,        // u8
  TimeLeft = 0x525,          // s16
  AnsiEnabled = 0x527,       // flag
  UserRecordNumber = 0x528,  // u16
  LocalSession = 0x567,      // flag
};
}  // namespace NodeRecordLayout

// Field offsets of EXPRESS.CF<n>.
namespace NodeConfigLayout {
enum : uint16_t {
  kSize = 15211,
  PortNumber = 0x0001,        // u16, counted from 0
  PortSpeed = 0x0003,         // u16
  BoardName = 0x01F5,         // string, capacity 30
  SysopName = 0x0214,         // string, capacity 255
  ComputerTypeNames = 0x04D0, // strings of capacity 15, 16 bytes apart
  ComputerTypeNamesEnd = 0x0780,
  ColourString1 = 0x0780,     // strings, capacity 10
  ColourString2 = 0x078B,
  ColourString3 = 0x0796,
  ColourString4 = 0x07A1,
  ColourString5 = 0x0E4E,
  ColourString6 = 0x0E59,
  CommDriver = 0x13C0,        // u8: 1 UART, 3 FOSSIL
  BbsLocation = 0x1497,       // string, capacity 255
};
}  // namespace NodeConfigLayout

struct NodeRecordImage {
  uint8_t Bytes[NodeRecordLayout::kSize];

  TextView UserName() const { return ImageString(Bytes, NodeRecordLayout::UserName, 30); }
  TextView UserLocation() const { return ImageString(Bytes, NodeRecordLayout::UserLocation, 30); }
  TextView UserPassword() const { return ImageString(Bytes, NodeRecordLayout::UserPassword, 15); }
  TextView PhoneNumber() const { return ImageString(Bytes, NodeRecordLayout::PhoneNumber, 15); }
  TextView LastCallTime() const { return ImageString(Bytes, NodeRecordLayout::LastCallTime, 8); }
  TextView LastCallDate() const { return ImageString(Bytes, NodeRecordLayout::LastCallDate, 8); }
  TextView BirthDate() const { return ImageString(Bytes, NodeRecordLayout::BirthDate, 8); }
  TextView ExpirationDate() const { return ImageString(Bytes, NodeRecordLayout::ExpirationDate, 8); }
  uint16_t MessagesPosted() const { return ImageU16(Bytes, NodeRecordLayout::MessagesPosted); }
  uint16_t MessagesReceived() const { return ImageU16(Bytes, NodeRecordLayout::MessagesReceived); }
  uint16_t SecurityLevel() const { return ImageU16(Bytes, NodeRecordLayout::SecurityLevel); }
  uint16_t LastConference() const { return ImageU16(Bytes, NodeRecordLayout::LastConference); }
  uint16_t TimesCalled() const { return ImageU16(Bytes, NodeRecordLayout::TimesCalled); }
  uint16_t UploadCount() const { return ImageU16(Bytes, NodeRecordLayout::UploadCount); }
  uint16_t DownloadCount() const { return ImageU16(Bytes, NodeRecordLayout::DownloadCount); }
  uint16_t Ratio() const { return ImageU16(Bytes, NodeRecordLayout::Ratio); }
  uint16_t RatioType() const { return ImageU16(Bytes, NodeRecordLayout::RatioType); }
  uint16_t ScreenLines() const { return ImageU16(Bytes, NodeRecordLayout::ScreenLines); }
  uint16_t ComputerType() const { return ImageU16(Bytes, NodeRecordLayout::ComputerType); }
  uint16_t TimePerDay() const { return ImageU16(Bytes, NodeRecordLayout::TimePerDay); }
  int32_t DailyDownloadLimit() const { return ImageS32(Bytes, NodeRecordLayout::DailyDownloadLimit); }
  int32_t DownloadedTodayK() const { return ImageS32(Bytes, NodeRecordLayout::DownloadedTodayK); }
  int32_t UploadKilobytes() const { return ImageS32(Bytes, NodeRecordLayout::UploadKilobytes); }
  int32_t DownloadKilobytes() const { return ImageS32(Bytes, NodeRecordLayout::DownloadKilobytes); }
  uint16_t TopUploadCps() const { return ImageU16(Bytes, NodeRecordLayout::TopUploadCps); }
  uint16_t TopDownloadCps() const { return ImageU16(Bytes, NodeRecordLayout::TopDownloadCps); }
  bool AltGraphics() const { return Bytes[NodeRecordLayout::AltGraphics] != 0; }
  uint8_t ComPortNumber() const { return Bytes[NodeRecordLayout::ComPortNumber]; }
  int32_t BaudRate() const { return ImageS32(Bytes, NodeRecordLayout::BaudRate); }
  int32_t DteRateTens() const { return ImageS32(Bytes, NodeRecordLayout::DteRateTens); }
  uint8_t CurrentConference() const { return Bytes[NodeRecordLayout::CurrentConference]; }
  uint8_t NodeNumber() const { return Bytes[NodeRecordLayout::NodeNumber]; }
  int16_t TimeLeft() const { return ImageS16(Bytes, NodeRecordLayout::TimeLeft); }
  bool AnsiEnabled() const { return Bytes[NodeRecordLayout::AnsiEnabled] != 0; }
  uint16_t UserRecordNumber() const { return ImageU16(Bytes, NodeRecordLayout::UserRecordNumber); }
  bool LocalSession() const { return Bytes[NodeRecordLayout::LocalSession] != 0; }
};

struct NodeConfigImage {
  uint8_t Bytes[NodeConfigLayout::kSize];

  uint16_t PortNumber() const { return ImageU16(Bytes, NodeConfigLayout::PortNumber); }
  uint16_t PortSpeed() const { return ImageU16(Bytes, NodeConfigLayout::PortSpeed); }
  TextView BoardName() const { return ImageString(Bytes, NodeConfigLayout::BoardName, 30); }
  TextView SysopName() const { return ImageString(Bytes, NodeConfigLayout::SysopName, 255); }
  // Entry `index` (from 0) of the computer-type names; an index past the
  // names' area gives an empty text instead of a read outside it.
  TextView ComputerTypeName(uint16_t index) const {
    uint32_t offset = NodeConfigLayout::ComputerTypeNames + 16u * index;
    if (offset + 16u > NodeConfigLayout::ComputerTypeNamesEnd) return TextView{"", 0};
    return ImageString(Bytes, static_cast<uint16_t>(offset), 15);
  }
  // Colour strings 1 to 6.
  TextView ColourString(uint8_t number) const { return ImageString(Bytes, ColourStringOffset(number), 10); }
  static uint16_t ColourStringOffset(uint8_t number) {
    static const uint16_t kOffsets[6] = {NodeConfigLayout::ColourString1, NodeConfigLayout::ColourString2,
                                         NodeConfigLayout::ColourString3, NodeConfigLayout::ColourString4,
                                         NodeConfigLayout::ColourString5, NodeConfigLayout::ColourString6};
    return kOffsets[(number >= 1 && number <= 6) ? number - 1 : 0];
  }
  uint8_t CommDriver() const { return Bytes[NodeConfigLayout::CommDriver]; }
  TextView BbsLocation() const { return ImageString(Bytes, NodeConfigLayout::BbsLocation, 255); }
};

static_assert(sizeof(NodeRecordImage) == 1704, "PCEDOOR.DA record size");
static_assert(sizeof(NodeConfigImage) == 15211, "EXPRESS.CF record size");
