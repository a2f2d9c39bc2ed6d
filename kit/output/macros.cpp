// @-macros. Each "@NAME@" that names a macro of the table is replaced by its
// value, which is inserted as it stands: the search goes on after it, so a
// caller named "Bob@CLS@" clears no screen and a value never brings in
// macros of its own. The first "@" that opens no macro ends the expansion,
// and the rest of the text is left as it is.
#include "kit/output/macros.h"

#include "kit/console/time_texts.h"
#include "kit/console/utilities.h"
#include "kit/output/bbs_stats.h"
#include "kit/output/byte_output.h"
#include "kit/output/conference.h"
#include "kit/output/bbs_file.h"
#include "kit/session/node_files.h"
#include "kit/session/session_state.h"

namespace {

// Where a macro's value comes from.
enum class MacroValue : uint8_t {
  RecordText,      // a string field of NodeRecord, as stored
  ConfigText,      // a string field of NodeConfig, as stored
  RecordU8,        // number fields of NodeRecord
  RecordU16,
  RecordS16,
  RecordS32,
  KitVersion,
  RatioType,
  ComputerType,
  ConferenceName,
  Date,
  Time,
  TotalCalls,      // from BBS.DAT
  TodayCalls,      // from BBS.DAT
  Baud,
  Nothing,
  ClearScreen,     // nothing, and the screen is cleared at once
};

struct Macro {
  const char* Name;  // upper case, with the closing "@"
  MacroValue Value;
  uint16_t Field;    // offset of the field in its image
  uint8_t Capacity;  // of a string field
};

// In the order in which they are compared; the names are the system's own,
// MRECIVED and TOTALSCALLS included.
const Macro kMacros[] = {
    {"USERNAME@", MacroValue::RecordText, NodeRecordLayout::UserName, 30},
    {"LOCATION@", MacroValue::RecordText, NodeRecordLayout::UserLocation, 30},
    {"BOARDNAME@", MacroValue::ConfigText, NodeConfigLayout::BoardName, 30},
    {"SYSOP@", MacroValue::ConfigText, NodeConfigLayout::SysopName, 255},
    {"BBSLOCATION@", MacroValue::ConfigText, NodeConfigLayout::BbsLocation, 255},
    {"KITVERSION@", MacroValue::KitVersion, 0, 0},
    {"SECLEVELS@", MacroValue::RecordU16, NodeRecordLayout::SecurityLevel, 0},
    {"PHONENR@", MacroValue::RecordText, NodeRecordLayout::PhoneNumber, 15},
    {"LASTTIME@", MacroValue::RecordText, NodeRecordLayout::LastCallTime, 8},
    {"LASTDATE@", MacroValue::RecordText, NodeRecordLayout::LastCallDate, 8},
    {"LASTCONF@", MacroValue::RecordU16, NodeRecordLayout::LastConference, 0},
    {"MPOSTED@", MacroValue::RecordU16, NodeRecordLayout::MessagesPosted, 0},
    {"MRECIVED@", MacroValue::RecordU16, NodeRecordLayout::MessagesReceived, 0},
    {"UPS@", MacroValue::RecordU16, NodeRecordLayout::UploadCount, 0},
    {"DOWNS@", MacroValue::RecordU16, NodeRecordLayout::DownloadCount, 0},
    {"RATIO@", MacroValue::RecordU16, NodeRecordLayout::Ratio, 0},
    {"RATIOTYPE@", MacroValue::RatioType, 0, 0},
    {"COMPUTERTYPE@", MacroValue::ComputerType, 0, 0},
    {"TIMEDAY@", MacroValue::RecordU16, NodeRecordLayout::TimePerDay, 0},
    {"TOPUPCPS@", MacroValue::RecordU16, NodeRecordLayout::TopUploadCps, 0},
    {"TOPDOWNCPS@", MacroValue::RecordU16, NodeRecordLayout::TopDownloadCps, 0},
    {"DOWNBDAY@", MacroValue::RecordS32, NodeRecordLayout::DailyDownloadLimit, 0},
    {"UPK@", MacroValue::RecordS32, NodeRecordLayout::UploadKilobytes, 0},
    {"DOWNK@", MacroValue::RecordS32, NodeRecordLayout::DownloadKilobytes, 0},
    {"CONFNAME@", MacroValue::ConferenceName, 0, 0},
    {"CALLS@", MacroValue::RecordU16, NodeRecordLayout::TimesCalled, 0},
    {"TIMELEFT@", MacroValue::RecordS16, NodeRecordLayout::TimeLeft, 0},
    {"DATE@", MacroValue::Date, 0, 0},
    {"TIME@", MacroValue::Time, 0, 0},
    {"NODENR@", MacroValue::RecordU8, NodeRecordLayout::NodeNumber, 0},
    {"TOTALSCALLS@", MacroValue::TotalCalls, 0, 0},
    {"TODAYCALLS@", MacroValue::TodayCalls, 0, 0},
    {"BAUD@", MacroValue::Baud, 0, 0},
    {"MOREOFF@", MacroValue::Nothing, 0, 0},
    {"MOREON@", MacroValue::Nothing, 0, 0},
    {"CLS@", MacroValue::ClearScreen, 0, 0},
};

// The names of the ratio types 0..3.
const char* const kRatioTypeNames[] = {"files+bytes", "files only", "bytes only", "disabled"};

const uint8_t kMaxCollectedName = 21;  // a name of 20 characters and its closing "@"
const char kKitVersion[] = "2.62";

// The first record of BBS.DAT, read afresh for every macro that needs it.
// A file that cannot be opened stops the program with 103 at the read, one
// shorter than a record with 100.
BbsStatsRecordImage ReadBbsStats() {
  BbsStatsRecordImage stats;
  platform::RecordFile file;
  OpenBbsFile(file, View("BBS.DAT"), BbsStatsLayout::kSize);
  platform::FileBlockRead(file, stats.Bytes, 1);
  CheckBbsFileResult();
  platform::FileClose(file);
  CheckBbsFileResult();
  return stats;
}

Text MacroValueText(const Macro& macro, TextView collectedName) {
  Text value;
  value.Clear();
  switch (macro.Value) {
    case MacroValue::RecordText:
      value.Assign(ImageString(NodeRecord.Bytes, macro.Field, macro.Capacity));
      break;
    case MacroValue::ConfigText:
      value.Assign(ImageString(NodeConfig.Bytes, macro.Field, macro.Capacity));
      break;
    case MacroValue::RecordU8:
      value = IntToText(ImageU8(NodeRecord.Bytes, macro.Field), 0);
      break;
    case MacroValue::RecordU16:
      value = IntToText(ImageU16(NodeRecord.Bytes, macro.Field), 0);
      break;
    case MacroValue::RecordS16:
      value = IntToText(ImageS16(NodeRecord.Bytes, macro.Field), 0);
      break;
    case MacroValue::RecordS32:
      value = IntToText(ImageS32(NodeRecord.Bytes, macro.Field), 0);
      break;
    case MacroValue::KitVersion:
      value.Assign(kKitVersion);
      break;
    case MacroValue::RatioType: {
      // An unknown type gives the name as it was written, without its
      // opening "@".
      uint16_t type = NodeRecord.RatioType();
      if (type < sizeof kRatioTypeNames / sizeof kRatioTypeNames[0])
        value.Assign(kRatioTypeNames[type]);
      else
        value.Assign(collectedName);
      break;
    }
    case MacroValue::ComputerType:
      // A type beyond the configured names gives an empty text.
      value.Assign(NodeConfig.ComputerTypeName(NodeRecord.ComputerType()));
      break;
    case MacroValue::ConferenceName:
      ReadConference(NodeRecord.CurrentConference());
      value.Assign(ConferenceRecord.ConferenceName());
      break;
    case MacroValue::Date:
      value = DateText('M');
      break;
    case MacroValue::Time:
      // Style "E": the 24-hour clock.
      value = TimeText('E');
      break;
    case MacroValue::TotalCalls:
      value = IntToText(ReadBbsStats().TotalCalls(), 0);
      break;
    case MacroValue::TodayCalls:
      value = IntToText(ReadBbsStats().CallsToday(), 0);
      break;
    case MacroValue::Baud:
      if (LocalMode)
        value.Assign("Local");
      else
        value = IntToText(NodeRecord.BaudRate(), 0);
      break;
    case MacroValue::Nothing:
      break;
    case MacroValue::ClearScreen:
      // Cleared while the text is expanded, before any of it is shown.
      ClearScreen();
      break;
  }
  return value;
}

const Macro* FindMacro(TextView collectedName) {
  Text upper = UpperText(collectedName);
  for (const Macro& macro : kMacros) {
    if (TextEquals(upper, View(macro.Name))) return &macro;
  }
  return nullptr;
}

}  // namespace

void ExpandMacros(Text& text) {
  // The result is built apart from the text: expanded in place, values
  // longer than their names would push the text's end past the capacity
  // before names longer than their values further on had shrunk it again.
  Text result;
  result.Clear();
  uint8_t copied = 0;  // the text before this is in the result
  for (uint16_t replacements = 0; replacements < kMaxMacroReplacements; ++replacements) {
    int found = FindChar(SubView(text, copied), '@');
    if (found < 0) break;
    uint8_t at = static_cast<uint8_t>(copied + found);
    // The name runs up to and including the next "@", at most 21 characters,
    // and not past the end of the text.
    TextView rest = SubView(text, static_cast<uint8_t>(at + 1));
    uint8_t nameLength = 0;
    while (nameLength < rest.length && nameLength < kMaxCollectedName) {
      if (rest.chars[nameLength++] == '@') break;
    }
    Text name;
    name.Assign(TextView{rest.chars, nameLength});
    const Macro* macro = FindMacro(name);
    if (macro == nullptr) break;

    Text value = MacroValueText(*macro, name);
    result.Append(TextView{text.chars + copied, static_cast<uint8_t>(at - copied)});
    result.Append(value);
    copied = static_cast<uint8_t>(at + 1 + nameLength);
    // A value cut at the capacity ends the expansion: nothing after it fits.
    if (result.length == Text::Capacity() || copied >= text.length) break;
  }
  result.Append(SubView(text, copied));
  text.Assign(result);
}
