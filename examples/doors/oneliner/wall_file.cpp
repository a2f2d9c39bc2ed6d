// The wall's file: reading the records, and adding one so that the file is
// never left half written.
#include "wall_file.h"

namespace {

const char kWallFileName[] = "ONELINER.DAT";

enum : uint16_t {
  kRecordSize = 98,
  kSerialAt = 0,
  kNameAt = 4,
  kLineAt = 35,
  kCheckAt = 96,
  kCheckBase = 0x4F4C,
};

struct Record {
  uint8_t Bytes[kRecordSize];
};

uint16_t CheckWord(const Record& record) {
  uint16_t sum = kCheckBase;
  for (uint16_t i = 0; i < kCheckAt; ++i) sum = static_cast<uint16_t>(sum + record.Bytes[i]);
  return sum;
}

uint32_t Serial(const Record& record) {
  return static_cast<uint32_t>(record.Bytes[kSerialAt]) |
         static_cast<uint32_t>(record.Bytes[kSerialAt + 1]) << 8 |
         static_cast<uint32_t>(record.Bytes[kSerialAt + 2]) << 16 |
         static_cast<uint32_t>(record.Bytes[kSerialAt + 3]) << 24;
}

uint16_t StoredCheck(const Record& record) {
  return static_cast<uint16_t>(record.Bytes[kCheckAt] | record.Bytes[kCheckAt + 1] << 8);
}

// A record that holds a line: a serial, lengths within their fields and the
// right check word.
bool Holds(const Record& record) {
  return Serial(record) != 0 && record.Bytes[kNameAt] <= kWallNameLength &&
         record.Bytes[kLineAt] <= kWallLineLength && StoredCheck(record) == CheckWord(record);
}

template <uint8_t N>
void TakeText(const Record& record, uint16_t at, ShortString<N>& text) {
  text.Assign(TextView{reinterpret_cast<const char*>(record.Bytes + at + 1), record.Bytes[at]});
}

void PutText(Record& record, uint16_t at, uint8_t capacity, TextView text) {
  uint8_t length = text.length < capacity ? text.length : capacity;
  record.Bytes[at] = length;
  for (uint8_t i = 0; i < capacity; ++i) record.Bytes[at + 1 + i] = i < length ? text.chars[i] : ' ';
}

Record MakeRecord(uint32_t serial, TextView author, TextView text) {
  Record record;
  for (uint8_t i = 0; i < 4; ++i) record.Bytes[kSerialAt + i] = static_cast<uint8_t>(serial >> (8 * i));
  PutText(record, kNameAt, kWallNameLength, author);
  PutText(record, kLineAt, kWallLineLength, text);
  uint16_t check = CheckWord(record);
  record.Bytes[kCheckAt] = static_cast<uint8_t>(check);
  record.Bytes[kCheckAt + 1] = static_cast<uint8_t>(check >> 8);
  return record;
}

// The records of an open wall file: how many whole ones it has (a torn
// tail is not counted) and each one read.
struct WallRecords {
  Record Slots[kWallLines];
  uint8_t Count;
};

void ReadRecords(platform::RecordFile& file, WallRecords& records) {
  records.Count = 0;
  platform::FileSeek(file, 0);
  while (records.Count < kWallLines) {
    platform::FileBlockRead(file, records.Slots[records.Count].Bytes, 1);
    if (platform::IoResult() != 0) break;
    ++records.Count;
  }
}

bool OpenWall(platform::RecordFile& file) { return OpenSharedFile(file, View(kWallFileName), kRecordSize); }

}  // namespace

WallResult ReadWall(Wall& wall) {
  wall.Count = 0;
  platform::RecordFile file;
  if (!OpenWall(file)) return WallResult::kBusy;
  WallRecords records;
  ReadRecords(file, records);
  platform::FileClose(file);
  platform::IoResult();
  // Oldest first, by serial: an insertion into the lines taken so far.
  for (uint8_t r = 0; r < records.Count; ++r) {
    const Record& record = records.Slots[r];
    if (!Holds(record)) continue;
    uint8_t at = wall.Count;
    while (at > 0 && wall.Lines[at - 1].Serial > Serial(record)) {
      wall.Lines[at] = wall.Lines[at - 1];
      --at;
    }
    wall.Lines[at].Serial = Serial(record);
    TakeText(record, kNameAt, wall.Lines[at].Author);
    TakeText(record, kLineAt, wall.Lines[at].Text);
    ++wall.Count;
  }
  return WallResult::kDone;
}

WallResult AddToWall(TextView author, TextView text) {
  platform::RecordFile file;
  if (!OpenWall(file)) return WallResult::kBusy;
  // Read and written under one open: no other node writes in between.
  WallRecords records;
  ReadRecords(file, records);
  uint32_t newest = 0;
  uint8_t slot = records.Count;  // a record the file does not have yet
  uint32_t oldest = 0xFFFFFFFFu;
  for (uint8_t r = 0; r < records.Count; ++r) {
    uint32_t serial = Holds(records.Slots[r]) ? Serial(records.Slots[r]) : 0;
    if (serial > newest) newest = serial;
    if (records.Count == kWallLines && serial < oldest) {
      oldest = serial;
      slot = r;
    }
  }
  Record record = MakeRecord(newest + 1, author, text);
  platform::FileSeek(file, slot);
  platform::FileBlockWrite(file, record.Bytes, 1);
  bool written = platform::IoResult() == 0;
  if (!written && slot == records.Count) {
    // The file grew by part of a record: cut it back to its whole records.
    platform::FileSeek(file, records.Count);
    uint16_t done = 0;
    platform::DosWrite(file.handle, record.Bytes, 0, &done);
  }
  platform::FileClose(file);
  if (platform::IoResult() != 0) written = false;
  return written ? WallResult::kDone : WallResult::kNotWritten;
}
