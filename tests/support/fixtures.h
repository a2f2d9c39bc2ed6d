// A temporary BBS home directory for tests, and the records a board would
// have in it. The files are built through the records library, so a test
// states the fields it cares about and leaves the rest to the defaults:
//
//   fixtures::TempBbs bbs;
//   records::RecordBytes caller = fixtures::DefaultNodeRecord(3);
//   records::SetField(caller, records::kNodeRecordFields, "TimeLeft", -5);
//   bbs.WriteNodeRecord(3, caller);
//   bbs.WriteNodeConfig(3, fixtures::DefaultNodeConfig());
//   ... PCEXPRESS=bbs.dir ...
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "tools/records/records.h"

namespace fixtures {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it
// when the object goes. File names are written as given; the host's DOS
// file layer finds them without regard to case.
struct TempBbs {
  TempBbs();
  ~TempBbs();
  TempBbs(const TempBbs&) = delete;
  TempBbs& operator=(const TempBbs&) = delete;

  std::string dir;  // the host path, without a trailing separator

  std::string Path(const std::string& name) const;  // dir + "/" + name
  bool Exists(const std::string& name) const;
  void Remove(const std::string& name) const;

  // Each returns false when the file could not be written.
  bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  bool WriteNodeRecord(int node, const records::RecordBytes& record) const;  // PCEDOOR.DA<node>
  // The record followed by bytes of its own up to `fileLength`, as a file a
  // board left longer than its record: a write-back shows as the cut to the
  // record's length.
  bool WriteLongNodeRecord(int node, const records::RecordBytes& record, size_t fileLength = 1800) const;
  bool WriteNodeConfig(int node, const records::RecordBytes& config) const;  // EXPRESS.CF<node>
  // CONFER.CFG with the records in order: conference 1 first.
  bool WriteConferences(const std::vector<records::RecordBytes>& conferences) const;
  bool WriteBbsDat(const records::RecordBytes& stats) const;
  // A file built from a description in the gantry-nodefile format.
  bool WriteDescribed(const std::string& name, records::FileKind kind, const std::string& description,
                      std::string* error = nullptr) const;

  // The file's bytes; empty when it cannot be read.
  std::vector<uint8_t> ReadFile(const std::string& name) const;
};

std::string NodeRecordName(int node);  // "PCEDOOR.DA<node>"
std::string NodeConfigName(int node);  // "EXPRESS.CF<node>"

// A local caller on `node`: name, location, password, phone, dates in the
// board's MM/DD/YY form (last call 01/05/97 at 21:14:05), security level 100,
// counters, ANSI on, 45 minutes left, LocalSession set.
records::RecordBytes DefaultNodeRecord(int node = 1);
// The same caller on line through a modem: LocalSession clear, COM1, 28800
// bps, DTE rate 38400.
records::RecordBytes DefaultRemoteNodeRecord(int node = 1);
// A node configuration: board and sysop names, location, the first serial
// port at speed setting 288, the UART driver, six colour strings and a few
// computer-type names.
records::RecordBytes DefaultNodeConfig();
// One CONFER.CFG record; `path` is the conference directory, as the board
// keeps it with its closing backslash.
records::RecordBytes MakeConference(const std::string& name, const std::string& path, bool hasMessageBase);
// Three conferences; the second has a message base.
std::vector<records::RecordBytes> DefaultConferences();
records::RecordBytes MakeBbsDat(int32_t totalCalls, uint16_t callsToday);

// Field setters for a test's own records; a value that does not fit its
// field fails the test.
void SetText(records::RecordBytes& record, const records::FieldTable& table, const char* name,
             const std::string& text);
void SetNumber(records::RecordBytes& record, const records::FieldTable& table, const char* name,
               int64_t value);

// The node files of a caller on line, as written into a board: the default
// remote node record, in a file of its own length or (`longFile`) 1800 bytes
// long as WriteLongNodeRecord writes it, and the default configuration on the
// first serial port through `commDriver`.
struct RemoteNodeFiles {
  records::RecordBytes record;
  std::vector<uint8_t> recordFile;  // the node record file as written
  records::RecordBytes config;
};
// False when a file could not be written; `written` may be null.
bool WriteRemoteNode(const TempBbs& bbs, int node, uint8_t commDriver, bool longFile,
                     RemoteNodeFiles* written = nullptr);

// The lines of a dropfile, each ended by CR LF; text after the last line end
// fails the test.
std::vector<std::string> DropfileLines(const std::vector<uint8_t>& bytes);

// The defaults' values, for tests that compare against them.
namespace defaults {
extern const char* const kUserName;
extern const char* const kUserLocation;
extern const char* const kBoardName;
extern const char* const kSysopName;
extern const char* const kBbsLocation;
extern const char* const kLastCallDate;
extern const char* const kLastCallTime;
constexpr uint16_t kSecurityLevel = 100;
constexpr int16_t kTimeLeft = 45;
}  // namespace defaults

}  // namespace fixtures
