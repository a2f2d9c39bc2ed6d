// The fields of each host file, in the order of their offsets. The offsets
// come from the kit's layout headers, so the tool and the kit cannot drift
// apart; this file only adds each field's type and width.
#include "kit/output/bbs_stats.h"
#include "kit/output/conference.h"
#include "kit/base/node_images.h"
#include "tools/records/records.h"

namespace records {
namespace {

constexpr Field Number(const char* name, uint16_t offset, FieldType type) {
  return Field{name, offset, type, 0, 1, 0};
}
constexpr Field String(const char* name, uint16_t offset, uint8_t capacity) {
  return Field{name, offset, FieldType::String, capacity, 1, 0};
}
constexpr Field Date(const char* name, uint16_t offset) { return Field{name, offset, FieldType::Date, 8, 1, 0}; }

namespace N = NodeRecordLayout;
const Field kNodeRecord[] = {
    String("UserName", N::UserName, 30),
    String("UserLocation", N::UserLocation, 30),
    String("UserPassword", N::UserPassword, 15),
    String("PhoneNumber", N::PhoneNumber, 15),
    String("LastCallTime", N::LastCallTime, 8),
    Date("LastCallDate", N::LastCallDate),
    Date("BirthDate", N::BirthDate),
    Date("ExpirationDate", N::ExpirationDate),
    Number("MessagesPosted", N::MessagesPosted, FieldType::U16),
    Number("MessagesReceived", N::MessagesReceived, FieldType::U16),
    Number("SecurityLevel", N::SecurityLevel, FieldType::U16),
    Number("LastConference", N::LastConference, FieldType::U16),
    Number("TimesCalled", N::TimesCalled, FieldType::U16),
    Number("UploadCount", N::UploadCount, FieldType::U16),
    Number("DownloadCount", N::DownloadCount, FieldType::U16),
    Number("Ratio", N::Ratio, FieldType::U16),
    Number("RatioType", N::RatioType, FieldType::U16),
    Number("ScreenLines", N::ScreenLines, FieldType::U16),
    Number("ComputerType", N::ComputerType, FieldType::U16),
    Number("TimePerDay", N::TimePerDay, FieldType::U16),
    Number("DailyDownloadLimit", N::DailyDownloadLimit, FieldType::S32),
    Number("DownloadedTodayK", N::DownloadedTodayK, FieldType::S32),
    Number("UploadKilobytes", N::UploadKilobytes, FieldType::S32),
    Number("DownloadKilobytes", N::DownloadKilobytes, FieldType::S32),
    Number("TopUploadCps", N::TopUploadCps, FieldType::U16),
    Number("TopDownloadCps", N::TopDownloadCps, FieldType::U16),
    Number("AltGraphics", N::AltGraphics, FieldType::Flag),
    Number("ComPortNumber", N::ComPortNumber, FieldType::U8),
    Number("BaudRate", N::BaudRate, FieldType::S32),
    Number("DteRateTens", N::DteRateTens, FieldType::S32),
    Number("CurrentConference", N::CurrentConference, FieldType::U8),
    Number("NodeNumber", N::NodeNumber, FieldType::U8),
    Number("TimeLeft", N::TimeLeft, FieldType::S16),
    Number("AnsiEnabled", N::AnsiEnabled, FieldType::Flag),
    Number("UserRecordNumber", N::UserRecordNumber, FieldType::U16),
    Number("LocalSession", N::LocalSession, FieldType::Flag),
};

namespace C = NodeConfigLayout;
constexpr uint8_t kComputerTypeStride = 16;
constexpr uint8_t kComputerTypeCount = (C::ComputerTypeNamesEnd - C::ComputerTypeNames) / kComputerTypeStride;
static_assert(kComputerTypeCount * kComputerTypeStride == C::ComputerTypeNamesEnd - C::ComputerTypeNames,
              "the computer-type names fill their area exactly");

const Field kNodeConfig[] = {
    Number("PortNumber", C::PortNumber, FieldType::U16),
    Number("PortSpeed", C::PortSpeed, FieldType::U16),
    String("BoardName", C::BoardName, 30),
    String("SysopName", C::SysopName, 255),
    Field{"ComputerTypeNames", C::ComputerTypeNames, FieldType::String, 15, kComputerTypeCount,
          kComputerTypeStride},
    String("ColourString1", C::ColourString1, 10),
    String("ColourString2", C::ColourString2, 10),
    String("ColourString3", C::ColourString3, 10),
    String("ColourString4", C::ColourString4, 10),
    String("ColourString5", C::ColourString5, 10),
    String("ColourString6", C::ColourString6, 10),
    Number("CommDriver", C::CommDriver, FieldType::U8),
    String("BbsLocation", C::BbsLocation, 255),
};

namespace F = ConferenceLayout;
const Field kConference[] = {
    String("ConferenceName", F::ConferenceName, 16),
    String("ConferencePath", F::ConferencePath, 255),
    Number("HasMessageBase", F::HasMessageBase, FieldType::Flag),
};

namespace B = BbsStatsLayout;
const Field kBbsStats[] = {
    Number("TotalCalls", B::TotalCalls, FieldType::S32),
    Number("CallsToday", B::CallsToday, FieldType::U16),
};

template <size_t N>
constexpr size_t CountOf(const Field (&)[N]) {
  return N;
}

}  // namespace

const FieldTable kNodeRecordFields = {"PCEDOOR.DA<n>, the caller now on line", N::kSize, kNodeRecord,
                                      CountOf(kNodeRecord)};
const FieldTable kNodeConfigFields = {"EXPRESS.CF<n>, the node's configuration", C::kSize, kNodeConfig,
                                      CountOf(kNodeConfig)};
const FieldTable kConferenceFields = {"CONFER.CFG, one record per conference", F::kSize, kConference,
                                      CountOf(kConference)};
const FieldTable kBbsStatsFields = {"BBS.DAT, the board's call counts", B::kSize, kBbsStats,
                                    CountOf(kBbsStats)};

}  // namespace records
