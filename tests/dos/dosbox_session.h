// One DOSBox run for a group of cases: the test prepares a folder that DOSBox
// mounts as drive C:, adds the programs to start (each in its own directory,
// with the environment it needs), and runs them all in one batch. After the
// run each case's exit code (read through ERRORLEVEL) and, when asked for, its
// final screen (GANTRY_SCREEN_DUMP) are in the folder.
#pragma once
#include <string>
#include <vector>

struct DosCase {
  std::string tag;          // up to 8 letters and digits; names the case's result files
  std::string directory;    // the DOS working directory under C:\ (created by Run)
  std::string commandLine;  // e.g. "C:\DROPSHIM.COM -N1"
  bool screenDump = true;   // write the final screen to C:\<tag>.SCR
  // Batch lines run in the case's directory before the program (ahead of the
  // blank screen it starts on) and after its exit code is recorded.
  std::vector<std::string> before = {};
  std::vector<std::string> after = {};
};

class DosBoxSession {
 public:
  // `drive` is the host folder mounted as C:.
  explicit DosBoxSession(std::string drive);

  // Lines run once before the cases (e.g. "SET PCEXPRESS=C:\").
  void AddSetup(const std::string& batchLine);
  void AddCase(const DosCase& c);
  // DOSBox's setting for COM1, e.g. "modem listenport:5000"; default: none.
  void SetSerial1(const std::string& setting);
  // DOSBox's machine, e.g. "hercules" for a monochrome adapter; default:
  // "svga_s3" (colour).
  void SetMachine(const std::string& machine);
  // DOSBox's expanded memory (EMS, with VCPI) and extended memory (XMS):
  // both on by default, as in DOSBox's own defaults.
  void SetEms(bool on);
  void SetXms(bool on);
  // The emulated PC's memory in MiB; default 16.
  void SetMemorySize(int mebibytes);

  // Runs DOSBox headless over every case; false (and `error` set) when
  // DOSBox could not run or ended before the batch did.
  bool Run(std::string* error);

  // The case's exit code 0..255, -1 when the batch did not record one.
  int ExitCode(const std::string& tag) const;
  std::string ScreenDumpPath(const std::string& tag) const;    // host path
  std::string HostPath(const std::string& dosRelative) const;  // C:\A\B -> drive/A/B

 private:
  std::string drive_;
  std::vector<std::string> setup_;
  std::vector<DosCase> cases_;
  std::string serial1_ = "disabled";
  std::string machine_ = "svga_s3";
  bool ems_ = true;
  bool xms_ = true;
  int memorySize_ = 16;
};

// The host path of a built DOS program ("DROPSHIM.COM").
std::string BuiltDosProgram(const std::string& name);
