// The two node files of the BBS as byte images: PCEDOOR.DA<n> (the
// caller now on line) and EXPRESS.CF<n> (the node's configuration). Only the
// fields below are interpreted; every other byte, and the unused tail of every
// string field, is carried back to the file unchanged.
//
// Each field is described once, here: its name, offset, kind and capacity.
// The accessors below, the @-macros and the sysop tool take it from here.
#pragma once
#include "kit/base/byte_image.h"

// The fields of PCEDOOR.DA<n>.
namespace NodeRecordLayout {
// Total bytes of one record. It sizes the Bytes array of NodeRecordImage and is the upper limit
// for the field check below. The last described field ends at byte 1384, so the final 320 bytes
// are only carried along.
constexpr uint16_t kSize = 1704;
// The offset of a string field is that of its length byte; the characters start one byte later. A
// capacity of 30 therefore takes 31 bytes, 0x000 to 0x01E, and the next field can start at 0x01F.
// The fields are inline constexpr objects because ImageValue takes them by reference as template
// arguments, which needs static storage.
inline constexpr ImageField UserName = StringField("UserName", 0x000, 30);
inline constexpr ImageField UserLocation = StringField("UserLocation", 0x01F, 30);
inline constexpr ImageField UserPassword = StringField("UserPassword", 0x03E, 15);
inline constexpr ImageField PhoneNumber = StringField("PhoneNumber", 0x04E, 15);
inline constexpr ImageField LastCallTime = StringField("LastCallTime", 0x05E, 8);
// A date takes 9 bytes, the length byte and 8 characters. It is read back as plain text, and
// nothing here checks that it has the form of a date or is filled in at all.
inline constexpr ImageField LastCallDate = DateField("LastCallDate", 0x067);
// The 9 bytes from 0x070 to 0x078 lie between the previous field and this one and belong to no
// field. Gaps like this are allowed by the order check; overlaps are not.
inline constexpr ImageField BirthDate = DateField("BirthDate", 0x079);
inline constexpr ImageField ExpirationDate = DateField("ExpirationDate", 0x082);
// The 1000 bytes from 0x08B to 0x472 are skipped. From here on the record holds numbers, and these
// may sit at odd offsets because the readers put them together byte by byte.
inline constexpr ImageField MessagesPosted = NumberField("MessagesPosted", 0x473, FieldType::U16);
inline constexpr ImageField MessagesReceived = NumberField("MessagesReceived", 0x475, FieldType::U16);
inline constexpr ImageField SecurityLevel = NumberField("SecurityLevel", 0x477, FieldType::U16);
inline constexpr ImageField LastConference = NumberField("LastConference", 0x479, FieldType::U16);
inline constexpr ImageField TimesCalled = NumberField("TimesCalled", 0x47B, FieldType::U16);
inline constexpr ImageField UploadCount = NumberField("UploadCount", 0x47D, FieldType::U16);
inline constexpr ImageField DownloadCount = NumberField("DownloadCount", 0x47F, FieldType::U16);
inline constexpr ImageField Ratio = NumberField("Ratio", 0x481, FieldType::U16);
inline constexpr ImageField RatioType = NumberField("RatioType", 0x483, FieldType::U16);
inline constexpr ImageField ScreenLines = NumberField("ScreenLines", 0x485, FieldType::U16);
inline constexpr ImageField ComputerType = NumberField("ComputerType", 0x487, FieldType::U16);
inline constexpr ImageField TimePerDay = NumberField("TimePerDay", 0x489, FieldType::U16);
// Four bytes wide and signed, so a value with the top bit set reads as negative. The two bytes
// before it, 0x48B and 0x48C, belong to no field.
inline constexpr ImageField DailyDownloadLimit = NumberField("DailyDownloadLimit", 0x48D, FieldType::S32);
inline constexpr ImageField DownloadedTodayK = NumberField("DownloadedTodayK", 0x491, FieldType::S32);
inline constexpr ImageField UploadKilobytes = NumberField("UploadKilobytes", 0x495, FieldType::S32);
inline constexpr ImageField DownloadKilobytes = NumberField("DownloadKilobytes", 0x499, FieldType::S32);
inline constexpr ImageField TopUploadCps = NumberField("TopUploadCps", 0x4EC, FieldType::U16);
inline constexpr ImageField TopDownloadCps = NumberField("TopDownloadCps", 0x4EE, FieldType::U16);
// Any non-zero byte reads as true, so the exact byte stored is lost when only the accessor's
// result is kept.
inline constexpr ImageField AltGraphics = NumberField("AltGraphics", 0x4F7, FieldType::Flag);
inline constexpr ImageField ComPortNumber = NumberField("ComPortNumber", 0x51A, FieldType::U8);
inline constexpr ImageField BaudRate = NumberField("BaudRate", 0x51B, FieldType::S32);
inline constexpr ImageField DteRateTens = NumberField("DteRateTens", 0x51F, FieldType::S32);
// One byte, while LastConference has two: this field cannot hold a number above 255.
inline constexpr ImageField CurrentConference = NumberField("CurrentConference", 0x523, FieldType::U8);
inline constexpr ImageField NodeNumber = NumberField("NodeNumber", 0x524, FieldType::U8);
// Signed, unlike the other two-byte numbers of this record: the bytes FF FF read as -1, not 65535.
inline constexpr ImageField TimeLeft = NumberField("TimeLeft", 0x525, FieldType::S16);
inline constexpr ImageField AnsiEnabled = NumberField("AnsiEnabled", 0x527, FieldType::Flag);
inline constexpr ImageField UserRecordNumber = NumberField("UserRecordNumber", 0x528, FieldType::U16);
inline constexpr ImageField LocalSession = NumberField("LocalSession", 0x567, FieldType::Flag);

// Every field above, in the order of the file.
inline constexpr ImageField kFields[] = {
    UserName,           UserLocation,     UserPassword,      PhoneNumber,
    LastCallTime,       LastCallDate,     BirthDate,         ExpirationDate,
    MessagesPosted,     MessagesReceived, SecurityLevel,     LastConference,
    TimesCalled,        UploadCount,      DownloadCount,     Ratio,
    RatioType,          ScreenLines,      ComputerType,      TimePerDay,
    DailyDownloadLimit, DownloadedTodayK, UploadKilobytes,   DownloadKilobytes,
    TopUploadCps,       TopDownloadCps,   AltGraphics,       ComPortNumber,
    BaudRate,           DteRateTens,      CurrentConference, NodeNumber,
    TimeLeft,           AnsiEnabled,      UserRecordNumber,  LocalSession,
};
// Compares each offset with the end of the field before it, so the table must stay sorted by
// offset. Moving UserLocation to 0x01E, for example, would stop the build, since UserName still
// takes that byte. A field left out of kFields still works through its accessor but is not checked
// here.
static_assert(FieldsInOrder(kFields, kSize), "PCEDOOR.DA fields in order, apart, inside the record");
}  // namespace NodeRecordLayout

// The fields of EXPRESS.CF<n>.
namespace NodeConfigLayout {
// Far larger than the fields need: BbsLocation ends at byte 5527, and the rest of the 15211 bytes
// is kept without being interpreted.
constexpr uint16_t kSize = 15211;
// Starts at byte 1; byte 0 belongs to no described field.
inline constexpr ImageField PortNumber = NumberField("PortNumber", 0x0001, FieldType::U16);  // counted from 0
// Two unsigned bytes, so the largest value it can give is 65535, while BaudRate in the node record
// has four bytes.
inline constexpr ImageField PortSpeed = NumberField("PortSpeed", 0x0003, FieldType::U16);
inline constexpr ImageField BoardName = StringField("BoardName", 0x01F5, 30);
// With a capacity of 255 every possible length byte fits, so the cut in ImageString never shortens
// this text. The field takes 256 bytes.
inline constexpr ImageField SysopName = StringField("SysopName", 0x0214, 255);
// 43 names of capacity 15, 16 bytes apart, up to 0x0780.
inline constexpr ImageField ComputerTypeNames = StringArrayField("ComputerTypeNames", 0x04D0, 15, 43, 16);
// Strings 1 to 4 follow one another 11 bytes apart, but 5 and 6 lie much further on, at 0x0E4E.
// One stride cannot reach all six, so they are single fields and not an array.
inline constexpr ImageField ColourString1 = StringField("ColourString1", 0x0780, 10);
inline constexpr ImageField ColourString2 = StringField("ColourString2", 0x078B, 10);
inline constexpr ImageField ColourString3 = StringField("ColourString3", 0x0796, 10);
inline constexpr ImageField ColourString4 = StringField("ColourString4", 0x07A1, 10);
inline constexpr ImageField ColourString5 = StringField("ColourString5", 0x0E4E, 10);
inline constexpr ImageField ColourString6 = StringField("ColourString6", 0x0E59, 10);
inline constexpr ImageField CommDriver =
    NumberField("CommDriver", 0x13C0, FieldType::U8);  // 1 UART, 3 FOSSIL
inline constexpr ImageField BbsLocation = StringField("BbsLocation", 0x1497, 255);

// Every field above, in the order of the file.
inline constexpr ImageField kFields[] = {
    PortNumber,    PortSpeed,     BoardName,     SysopName,     ComputerTypeNames,
    ColourString1, ColourString2, ColourString3, ColourString4, ColourString5,
    ColourString6, CommDriver,    BbsLocation,
};
// The array counts with its whole extent: 43 entries of 16 bytes from 0x04D0 end exactly at
// 0x0780, where ColourString1 starts. One more name, or a wider stride, would fail here.
static_assert(FieldsInOrder(kFields, kSize), "EXPRESS.CF fields in order, apart, inside the record");
}  // namespace NodeConfigLayout

// Each accessor reads its field as the table above describes it.
struct NodeRecordImage {
  // The only data member, and made of single bytes, so the structure has no padding and matches
  // the file record byte for byte. Another data member would break that match and the size check
  // at the end.
  uint8_t Bytes[NodeRecordLayout::kSize];

  // The text accessors return a view into Bytes, not a copy. It has no terminating zero, changes
  // when the image is refilled, and must not outlive the image.
  auto UserName() const { return ImageValue<NodeRecordLayout::UserName>(Bytes); }
  auto UserLocation() const { return ImageValue<NodeRecordLayout::UserLocation>(Bytes); }
  auto UserPassword() const { return ImageValue<NodeRecordLayout::UserPassword>(Bytes); }
  auto PhoneNumber() const { return ImageValue<NodeRecordLayout::PhoneNumber>(Bytes); }
  auto LastCallTime() const { return ImageValue<NodeRecordLayout::LastCallTime>(Bytes); }
  auto LastCallDate() const { return ImageValue<NodeRecordLayout::LastCallDate>(Bytes); }
  auto BirthDate() const { return ImageValue<NodeRecordLayout::BirthDate>(Bytes); }
  auto ExpirationDate() const { return ImageValue<NodeRecordLayout::ExpirationDate>(Bytes); }
  // Number accessors return a value built from the bytes at the time of the call, so a later
  // change of the image does not affect it.
  auto MessagesPosted() const { return ImageValue<NodeRecordLayout::MessagesPosted>(Bytes); }
  auto MessagesReceived() const { return ImageValue<NodeRecordLayout::MessagesReceived>(Bytes); }
  auto SecurityLevel() const { return ImageValue<NodeRecordLayout::SecurityLevel>(Bytes); }
  auto LastConference() const { return ImageValue<NodeRecordLayout::LastConference>(Bytes); }
  auto TimesCalled() const { return ImageValue<NodeRecordLayout::TimesCalled>(Bytes); }
  auto UploadCount() const { return ImageValue<NodeRecordLayout::UploadCount>(Bytes); }
  auto DownloadCount() const { return ImageValue<NodeRecordLayout::DownloadCount>(Bytes); }
  auto Ratio() const { return ImageValue<NodeRecordLayout::Ratio>(Bytes); }
  auto RatioType() const { return ImageValue<NodeRecordLayout::RatioType>(Bytes); }
  auto ScreenLines() const { return ImageValue<NodeRecordLayout::ScreenLines>(Bytes); }
  auto ComputerType() const { return ImageValue<NodeRecordLayout::ComputerType>(Bytes); }
  auto TimePerDay() const { return ImageValue<NodeRecordLayout::TimePerDay>(Bytes); }
  auto DailyDownloadLimit() const { return ImageValue<NodeRecordLayout::DailyDownloadLimit>(Bytes); }
  auto DownloadedTodayK() const { return ImageValue<NodeRecordLayout::DownloadedTodayK>(Bytes); }
  auto UploadKilobytes() const { return ImageValue<NodeRecordLayout::UploadKilobytes>(Bytes); }
  auto DownloadKilobytes() const { return ImageValue<NodeRecordLayout::DownloadKilobytes>(Bytes); }
  auto TopUploadCps() const { return ImageValue<NodeRecordLayout::TopUploadCps>(Bytes); }
  auto TopDownloadCps() const { return ImageValue<NodeRecordLayout::TopDownloadCps>(Bytes); }
  auto AltGraphics() const { return ImageValue<NodeRecordLayout::AltGraphics>(Bytes); }
  auto ComPortNumber() const { return ImageValue<NodeRecordLayout::ComPortNumber>(Bytes); }
  auto BaudRate() const { return ImageValue<NodeRecordLayout::BaudRate>(Bytes); }
  auto DteRateTens() const { return ImageValue<NodeRecordLayout::DteRateTens>(Bytes); }
  auto CurrentConference() const { return ImageValue<NodeRecordLayout::CurrentConference>(Bytes); }
  auto NodeNumber() const { return ImageValue<NodeRecordLayout::NodeNumber>(Bytes); }
  auto TimeLeft() const { return ImageValue<NodeRecordLayout::TimeLeft>(Bytes); }
  auto AnsiEnabled() const { return ImageValue<NodeRecordLayout::AnsiEnabled>(Bytes); }
  auto UserRecordNumber() const { return ImageValue<NodeRecordLayout::UserRecordNumber>(Bytes); }
  auto LocalSession() const { return ImageValue<NodeRecordLayout::LocalSession>(Bytes); }
};

struct NodeConfigImage {
  uint8_t Bytes[NodeConfigLayout::kSize];

  // The number comes back as stored, counted from 0; a caller that wants to count from 1 has to
  // add it.
  auto PortNumber() const { return ImageValue<NodeConfigLayout::PortNumber>(Bytes); }
  auto PortSpeed() const { return ImageValue<NodeConfigLayout::PortSpeed>(Bytes); }
  auto BoardName() const { return ImageValue<NodeConfigLayout::BoardName>(Bytes); }
  auto SysopName() const { return ImageValue<NodeConfigLayout::SysopName>(Bytes); }
  // Entry `index` (from 0) of the computer-type names; an index past the
  // names gives an empty text instead of a read outside them.
  TextView ComputerTypeName(uint16_t index) const {
    // The last name is index 42, at 0x0770; index 43 already gives the empty text. The index keeps
    // its 16 bits all the way, so 256 is refused too and does not wrap to name 0.
    return ImageEntry<NodeConfigLayout::ComputerTypeNames>(Bytes, index);
  }
  // Colour strings 1 to 6 (any other number reads string 1).
  TextView ColourString(uint8_t number) const {
    // The capacity of string 1 serves for all six, which holds only while they are all declared
    // with the same capacity of 10.
    return ImageString(Bytes, ColourStringOffset(number), NodeConfigLayout::ColourString1.Capacity);
  }
  // Static, so the place of a colour string can be found without an image at hand. The result is
  // the offset of the length byte, as ImageString and SetImageString expect it.
  static uint16_t ColourStringOffset(uint8_t number) {
    // The order of the entries is the numbering: entry 0 belongs to string 1.
    static const uint16_t kOffsets[6] = {
        NodeConfigLayout::ColourString1.Offset, NodeConfigLayout::ColourString2.Offset,
        NodeConfigLayout::ColourString3.Offset, NodeConfigLayout::ColourString4.Offset,
        NodeConfigLayout::ColourString5.Offset, NodeConfigLayout::ColourString6.Offset};
    // Number 5 picks entry 4, offset 0x0E4E; 0 and 7 both fall back to entry 0, offset 0x0780. The
    // range is tested before 1 is subtracted, so 0 never becomes an index of -1.
    return kOffsets[(number >= 1 && number <= 6) ? number - 1 : 0];
  }
  // Gives the raw byte; values other than the two listed with the field come through unchanged, so
  // the caller must handle them.
  auto CommDriver() const { return ImageValue<NodeConfigLayout::CommDriver>(Bytes); }
  auto BbsLocation() const { return ImageValue<NodeConfigLayout::BbsLocation>(Bytes); }
};

// The size is written out as a number on purpose of comparison: the field check uses kSize itself
// and would accept a larger one, while this line stops the build if kSize or the structure changes
// alone.
static_assert(sizeof(NodeRecordImage) == 1704, "PCEDOOR.DA record size");
static_assert(sizeof(NodeConfigImage) == 15211, "EXPRESS.CF record size");
