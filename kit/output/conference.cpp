// The BBS's conference file: the record of one conference, read on demand,
// for its name and the directory of its message base.
#include "kit/output/conference.h"

#include "kit/base/bbs_file.h"
#include "kit/base/utilities.h"
#include "platform/screen.h"

ConferenceRecordImage ConferenceRecord;
ShortString<79> MessageBasePath;

namespace {

const uint8_t kLastConference = 200;

void SetNoMessageBase() { MessageBasePath.Assign("NODIR"); }

void ClearConferenceRecord() {
  for (uint16_t i = 0; i < ConferenceLayout::kSize; ++i) ConferenceRecord.Bytes[i] = 0;
}

}  // namespace

void ResetConference() {
  ClearConferenceRecord();
  MessageBasePath = {};
}

void ReadConference(uint8_t conference) {
  // Beyond the last conference nothing is read, and the record is empty: a
  // name left from an earlier conference would name the wrong one.
  if (conference > kLastConference) {
    ClearConferenceRecord();
    SetNoMessageBase();
    return;
  }
  // Later opens of the board's files keep others from writing them; this
  // file itself is only read (OpenBbsFile).
  SetShareMode(true, false);
  platform::RecordFile file;
  if (!OpenBbsFile(file, View("CONFER.CFG"), ConferenceLayout::kSize)) {
    static const char kOpenFailed[] = "error opening...";
    platform::WriteStdOutLine(kOpenFailed, sizeof kOpenFailed - 1);
  }
  // Conferences 0 and 1 both read the first record.
  if (conference > 0) {
    platform::FileSeek(file, static_cast<uint32_t>(conference - 1));
    CheckBbsFileResult();
  }
  platform::FileBlockRead(file, ConferenceRecord.Bytes, 1);
  CheckBbsFileResult();
  platform::FileClose(file);
  CheckBbsFileResult();

  TextView path = ConferenceRecord.ConferencePath();
  if (path.length == 0 || !ConferenceRecord.HasMessageBase()) {
    SetNoMessageBase();
    return;
  }
  // "MSGBASE\" runs straight onto the stored path, with no separator added.
  MessageBasePath.Assign(path);
  MessageBasePath.Append("MSGBASE\\");
}
