// The node files of the BBS: read into their images at start-up, written
// back at every exit. File I/O here runs unchecked and tests each I/O result
// itself, because a node file that is missing or held by the BBS is a normal
// state of the node, not an error.
#include "kit/session/node_files.h"

#include "kit/base/byte_image.h"
#include "kit/base/open_attempts.h"
#include "kit/base/session_state.h"
#include "kit/base/utilities.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"

bool HomeDirTooLong = false;

namespace {

const uint16_t kFileNotFound = 2;

const char kNodeRecordPrefix[] = "PCEDOOR.DA";
const char kNodeConfigPrefix[] = "EXPRESS.CF";

// Each file is bound to its name when it is opened for reading; the
// write-back goes through the same binding, so it writes exactly the file
// that was read.
platform::RecordFile NodeRecordFile;
platform::RecordFile NodeConfigFile;

// HomeDir + prefix + the node number in decimal, without padding.
Text NodeFileName(const char* prefix) {
  Text name;
  name.Append(HomeDir);
  name.Append(prefix);
  name.Append(IntToText(Node, 0));
  return name;
}

// Reads one node file into its image; false when the file is missing or
// stayed locked for every attempt, and the image is then left untouched.
bool ReadNodeFile(platform::RecordFile& file, const char* prefix, uint8_t* image, uint16_t recordSize) {
  // DOS cuts a longer name, and the cut name is another file (another
  // node's, once the node digit goes): such a name is never opened.
  if (NodeFileName(prefix).length > kMaxDosNameLength) {
    HomeDirTooLong = true;
    return false;
  }
  if (!FileExists(NodeFileName(prefix))) return false;
  // The BBS keeps using its files while the door runs: others may go on
  // reading them, but nobody may change them under this program.
  SetShareMode(true, false);
  Text name = NodeFileName(prefix);
  platform::FileAssign(file, name.chars, name.length);
  if (!OpenWithAttempts(file, platform::FileReset, recordSize)) return false;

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

// The node record's file is opened as it is, for writing with others kept
// from writing, and made anew only when it is gone: emptying it first would
// leave the BBS a damaged caller whenever the write then fails (a full disk,
// a file-size limit).
void OpenInPlaceOrCreate(platform::RecordFile& file, uint16_t recordSize) {
  uint8_t keptMode = platform::GetFileMode();
  SetShareMode(true, false);
  platform::FileReset(file, recordSize);
  platform::SetFileMode(keptMode);
  uint16_t result = platform::IoResult();
  if (result == kFileNotFound) {
    platform::FileRewrite(file, recordSize);
    return;
  }
  platform::SetIoResult(result);
}

// Cuts the file at the current position, the end of the record just
// written: a DOS write of no bytes sets the size.
void CutAtPosition(platform::RecordFile& file) {
  uint8_t none = 0;
  uint16_t done = 0;
  uint16_t result = platform::DosWrite(file.handle, &none, 0, &done);
  if (result != 0) platform::Halt(result);
}

void WriteBackNodeFile(platform::RecordFile& file, OpenOperation open, const uint8_t* image,
                       uint16_t recordSize, bool cutAfterRecord) {
  // When every attempt fails the file stays closed, and the write below
  // fails on it with its own I/O error.
  OpenWithAttempts(file, open, recordSize);
  platform::FileBlockWrite(file, image, 1);
  EndOnIoError();
  // Only a record written whole may shorten the file.
  if (cutAfterRecord) CutAtPosition(file);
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

void ResetNodeFiles() {
  ClearImage(NodeRecord.Bytes, NodeRecordLayout::kSize);
  ClearImage(NodeConfig.Bytes, NodeConfigLayout::kSize);
  HomeDirTooLong = false;
  NodeRecordFile = platform::RecordFile{};
  NodeConfigFile = platform::RecordFile{};
}

void ReadNodeFiles() {
  ReadNodeRecord();
  ReadNodeConfig();
}

void WriteBackNodeFiles() {
  // A session from a dropfile has no node files to go back to.
  if (SessionFromDropfile) return;
  // Both files are overwritten in place. The node record then ends up
  // exactly one record long; whatever the BBS keeps past the configuration's
  // first record stays as it is.
  if (NodeRecordRead)
    WriteBackNodeFile(NodeRecordFile, OpenInPlaceOrCreate, NodeRecord.Bytes, NodeRecordLayout::kSize, true);
  if (NodeConfigRead)
    WriteBackNodeFile(NodeConfigFile, platform::FileReset, NodeConfig.Bytes, NodeConfigLayout::kSize, false);
}
