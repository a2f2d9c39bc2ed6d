// The tally's record, read and written whole under the kit's sharing rules.
#include "tally_file.h"

namespace {

const uint16_t kRecordSize = 4 * kChoiceCount;

uint32_t TakeCount(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
         static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void PutCount(uint8_t* at, uint32_t count) {
  // Lowest byte first, the reverse of TakeCount: 258 is stored as 2, 1, 0, 0.
  for (uint8_t i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(count >> (8 * i));
}

void ReadRecord(platform::RecordFile& file, Tally& tally) {
  uint8_t record[kRecordSize];
  platform::FileSeek(file, 0);
  platform::FileBlockRead(file, record, 1);
  // One check covers both seek and read; if either failed, all counts become 0 instead of part of
  // a record.
  bool whole = platform::IoResult() == 0;
  for (uint8_t i = 0; i < kChoiceCount; ++i) tally.Votes[i] = whole ? TakeCount(record + 4 * i) : 0;
}

}  // namespace

bool AddVote(const char* name, uint8_t choice, Tally& tally) {
  platform::RecordFile file;
  if (!OpenSharedFile(file, View(name), kRecordSize)) return false;
  ReadRecord(file, tally);
  // kNoVote is 3, one past the last counter, so it must leave before the increment uses it as an
  // index.
  if (choice == kNoVote) {
    platform::FileClose(file);
    platform::IoResult();
    return true;
  }
  ++tally.Votes[choice];
  uint8_t record[kRecordSize];
  for (uint8_t i = 0; i < kChoiceCount; ++i) PutCount(record + 4 * i, tally.Votes[i]);
  // The read moved past the record; without this seek the write would append a second one.
  platform::FileSeek(file, 0);
  platform::FileBlockWrite(file, record, 1);
  bool written = platform::IoResult() == 0;
  platform::FileClose(file);
  // A failed close also makes the vote fail, though `tally` already includes it.
  if (platform::IoResult() != 0) written = false;
  return written;
}
