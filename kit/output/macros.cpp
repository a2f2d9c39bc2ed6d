// @-macros. Each "@NAME@" that names a macro of the table is replaced by its
// value, which is inserted as it stands: the search goes on after it, so a
// caller named "Bob@CLS@" clears no screen and a value never brings in
// macros of its own. The first "@" that opens no macro ends the expansion,
// and the rest of the text is left as it is.
#include "kit/output/macros.h"

#include "kit/base/bbs_file.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "kit/console/time_texts.h"
#include "kit/output/bbs_stats.h"
#include "kit/output/byte_output.h"
#include "kit/output/conference.h"

namespace {

// Where a macro's value comes from.
enum class MacroValue : uint8_t {
  RecordText,  // a string field of NodeRecord, as stored
  ConfigText,  // a string field of NodeConfig, as stored
  RecordU8,    // number fields of NodeRecord
  RecordU16,
  RecordS16,
  RecordS32,
  KitVersion,
  RatioType,
  ComputerType,
  ConferenceName,
  Date,
  Time,
  TotalCalls,  // from BBS.DAT
  TodayCalls,  // from BBS.DAT
  Baud,
  Nothing,
  ClearScreen,  // nothing, and the screen is cleared at once
};

struct Macro {
  const char* Name;  // upper case, with the closing "@"
  MacroValue Value;
  uint16_t Field;    // offset of the field in its image
  uint8_t Capacity;  // of a string field
};

// How a macro shows a field of NodeRecord, by the field's kind.
constexpr MacroValue RecordValueOf(FieldType type) {
  return type == FieldType::String || type == FieldType::Date ? MacroValue::RecordText
         : type == FieldType::U8                              ? MacroValue::RecordU8
         : type == FieldType::U16                             ? MacroValue::RecordU16
         : type == FieldType::S16                             ? MacroValue::RecordS16
                                                              : MacroValue::RecordS32;
}

// A macro that gives field `F` of NodeRecord as stored.
template <const ImageField& F>
constexpr Macro RecordMacro(const char* name) {
  static_assert(F.Type != FieldType::Flag && F.Count == 1, "a text or a number");
  return Macro{name, RecordValueOf(F.Type), F.Offset, F.Capacity};
}

// A macro that gives the text field `F` of NodeConfig as stored.
template <const ImageField& F>
constexpr Macro ConfigMacro(const char* name) {
  static_assert(F.Type == FieldType::String && F.Count == 1, "a text");
  return Macro{name, MacroValue::ConfigText, F.Offset, F.Capacity};
}

// A macro whose value is worked out, not read from a field.
constexpr Macro ValueMacro(const char* name, MacroValue value) { return Macro{name, value, 0, 0}; }

// In the order in which they are compared; the names are the system's own,
// MRECIVED and TOTALSCALLS included.
constexpr Macro kMacros[] = {
    RecordMacro<NodeRecordLayout::UserName>("USERNAME@"),
    RecordMacro<NodeRecordLayout::UserLocation>("LOCATION@"),
    ConfigMacro<NodeConfigLayout::BoardName>("BOARDNAME@"),
    ConfigMacro<NodeConfigLayout::SysopName>("SYSOP@"),
    ConfigMacro<NodeConfigLayout::BbsLocation>("BBSLOCATION@"),
    ValueMacro("KITVERSION@", MacroValue::KitVersion),
    RecordMacro<NodeRecordLayout::SecurityLevel>("SECLEVELS@"),
    RecordMacro<NodeRecordLayout::PhoneNumber>("PHONENR@"),
    RecordMacro<NodeRecordLayout::LastCallTime>("LASTTIME@"),
    RecordMacro<NodeRecordLayout::LastCallDate>("LASTDATE@"),
    RecordMacro<NodeRecordLayout::LastConference>("LASTCONF@"),
    RecordMacro<NodeRecordLayout::MessagesPosted>("MPOSTED@"),
    RecordMacro<NodeRecordLayout::MessagesReceived>("MRECIVED@"),
    RecordMacro<NodeRecordLayout::UploadCount>("UPS@"),
    RecordMacro<NodeRecordLayout::DownloadCount>("DOWNS@"),
    RecordMacro<NodeRecordLayout::Ratio>("RATIO@"),
    ValueMacro("RATIOTYPE@", MacroValue::RatioType),
    ValueMacro("COMPUTERTYPE@", MacroValue::ComputerType),
    RecordMacro<NodeRecordLayout::TimePerDay>("TIMEDAY@"),
    RecordMacro<NodeRecordLayout::TopUploadCps>("TOPUPCPS@"),
    RecordMacro<NodeRecordLayout::TopDownloadCps>("TOPDOWNCPS@"),
    RecordMacro<NodeRecordLayout::DailyDownloadLimit>("DOWNBDAY@"),
    RecordMacro<NodeRecordLayout::UploadKilobytes>("UPK@"),
    RecordMacro<NodeRecordLayout::DownloadKilobytes>("DOWNK@"),
    ValueMacro("CONFNAME@", MacroValue::ConferenceName),
    RecordMacro<NodeRecordLayout::TimesCalled>("CALLS@"),
    RecordMacro<NodeRecordLayout::TimeLeft>("TIMELEFT@"),
    ValueMacro("DATE@", MacroValue::Date),
    ValueMacro("TIME@", MacroValue::Time),
    RecordMacro<NodeRecordLayout::NodeNumber>("NODENR@"),
    ValueMacro("TOTALSCALLS@", MacroValue::TotalCalls),
    ValueMacro("TODAYCALLS@", MacroValue::TodayCalls),
    ValueMacro("BAUD@", MacroValue::Baud),
    ValueMacro("MOREOFF@", MacroValue::Nothing),
    ValueMacro("MOREON@", MacroValue::Nothing),
    ValueMacro("CLS@", MacroValue::ClearScreen),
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
  // Nothing replaced: the text stays as it is, without the two copies.
  if (copied == 0) return;
  result.Append(SubView(text, copied));
  text.Assign(result);
}
