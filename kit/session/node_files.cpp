// The node files of the BBS: read into their images at start-up, written
// back at every exit. File I/O here runs unchecked and tests each I/O result
// itself, because a node file that is missing or held by the BBS is a normal
// state of the node, not an error.
#include "kit/session/node_files.h"

#include "kit/console/utilities.h"
#include "kit/session/session_state.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

NodeRecordImage NodeRecord;
NodeConfigImage NodeConfig;

namespace {

// The BBS or another node may hold a node file open for a moment, so an
// open is tried this many times back to back (the first and 20 retries)
// before it counts as failed.
const uint8_t kOpenAttempts = 21;

const char kNodeRecordPrefix[] = "PCEDOOR.DA";
const char kNodeConfigPrefix[] = "EXPRESS.CF";

// Each file is bound to its name when it is opened for reading; the
// write-back goes through the same binding, so it writes exactly the file
// that was read.
platform::RecordFile NodeRecordFile;
platform::RecordFile NodeConfigFile;

typedef void (*OpenOperation)(platform::RecordFile& file, uint16_t recordSize);

// HomeDir + prefix + the node number in decimal, without padding.
Text NodeFileName(const char* prefix) {
  Text name;
  name.Clear();
  name.Append(HomeDir);
  name.Append(prefix);
  name.Append(IntToText(Node, 0));
  return name;
}

bool OpenWithRetries(platform::RecordFile& file, OpenOperation open, uint16_t recordSize) {
  for (uint8_t attempt = 0; attempt < kOpenAttempts; ++attempt) {
    open(file, recordSize);
    if (platform::IoResult() == 0) return true;
  }
  return false;
}

void ClearImage(uint8_t* image, uint16_t size) {
  for (uint16_t i = 0; i < size; ++i) image[i] = 0;
}

// Reads one node file into its image; false when the file is missing or
// stayed locked for every attempt, and the image is then left untouched.
bool ReadNodeFile(platform::RecordFile& file, const char* prefix, uint8_t* image, uint16_t recordSize) {
  if (!FileExists(NodeFileName(prefix))) return false;
  // The BBS keeps using its files while the door runs: others may go on
  // reading them, but nobody may change them under this program.
  SetShareMode(true, false);
  Text name = NodeFileName(prefix);
  platform::FileAssign(file, name.chars, name.length);
  if (!OpenWithRetries(file, platform::FileReset, recordSize)) return false;

  // Neither the read nor the close is checked. A file shorter than its
  // record is accepted as read: what it holds lands at the start of the
  // image and the rest of the image stays zero, as it was at program start.
  ClearImage(image, recordSize);
  platform::FileBlockRead(file, image, 1);
  platform::FileClose(file);
  platform::IoResult();
  return true;
}

// A write-back that fails cannot be reported any other way at this point of
// the exit: the I/O error's number becomes the program's exit code, and the
// rest of the exit procedure is skipped.
void EndOnIoError() {
  uint16_t result = platform::IoResult();
  if (result != 0) platform::Halt(result);
}

void WriteBackNodeFile(platform::RecordFile& file, OpenOperation open, const uint8_t* image,
                       uint16_t recordSize) {
  // When every attempt fails the file stays closed, and the write below
  // fails on it with its own I/O error.
  OpenWithRetries(file, open, recordSize);
  platform::FileBlockWrite(file, image, 1);
  EndOnIoError();
  platform::FileClose(file);
  EndOnIoError();
}

}  // namespace

void ReadNodeRecord() {
  if (!ReadNodeFile(NodeRecordFile, kNodeRecordPrefix, NodeRecord.Bytes, NodeRecordLayout::kSize)) return;
  AnsiOn = NodeRecord.AnsiEnabled();
  LocalMode = NodeRecord.LocalSession();
  MinutesLeft = NodeRecord.TimeLeft();
  TimeLimitOn = true;
  SessionStart = platform::GetTime();
  NodeRecordRead = true;
}

void ReadNodeConfig() {
  if (!ReadNodeFile(NodeConfigFile, kNodeConfigPrefix, NodeConfig.Bytes, NodeConfigLayout::kSize)) return;
  NodeConfigRead = true;
}

void WriteBackNodeFiles() {
  // The node record is made anew, so it ends up exactly one record long; the
  // configuration is overwritten in place, and whatever the BBS keeps past
  // its first record stays as it is.
  if (NodeRecordRead)
    WriteBackNodeFile(NodeRecordFile, platform::FileRewrite, NodeRecord.Bytes, NodeRecordLayout::kSize);
  if (NodeConfigRead)
    WriteBackNodeFile(NodeConfigFile, platform::FileReset, NodeConfig.Bytes, NodeConfigLayout::kSize);
}
