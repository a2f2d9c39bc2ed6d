/*
 * Collects setup lines, cases and machine settings in memory, then turns them into one batch and
 * one DOSBox configuration when Run is called. The setters and Add calls only store values, so
 * they must come before Run. Data passes between host and DOS through files in the drive folder:
 * Run writes the batch files there, the batch leaves a result file per case, and ExitCode reads it
 * back by tag.
 */
#include "dos/dosbox_session.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// DOSBox's shell opens a redirection before it tests IF, so an exit code is
// learnt by jumping down a ladder of IF ERRORLEVEL tests, highest first, to
// a label that writes the code.
std::string ExitCodeBatch() {
  std::ostringstream batch;
  batch << "@ECHO OFF\r\n";
  // IF ERRORLEVEL n holds for n and anything above, hence the descending order: code 99 fails the
  // tests for 255 to 100 and jumps to E99.
  for (int code = 255; code >= 0; --code) batch << "IF ERRORLEVEL " << code << " GOTO E" << code << "\r\n";
  // %1 is the tag passed by the caller; without the GOTO END a label would run on into the next
  // and overwrite the code.
  for (int code = 255; code >= 0; --code)
    batch << ":E" << code << "\r\nECHO " << code << ">C:\\%1.EXT\r\nGOTO END\r\n";
  batch << ":END\r\n";
  return batch.str();
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string, which ExitCode and Run take as "not
// written".
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

DosBoxSession::DosBoxSession(std::string drive) : drive_(std::move(drive)) {}

void DosBoxSession::AddSetup(const std::string& batchLine) { setup_.push_back(batchLine); }

void DosBoxSession::AddCase(const DosCase& c) { cases_.push_back(c); }

void DosBoxSession::SetSerial1(const std::string& setting) { serial1_ = setting; }

void DosBoxSession::SetMachine(const std::string& machine) { machine_ = machine; }

void DosBoxSession::SetEms(bool on) { ems_ = on; }

void DosBoxSession::SetXms(bool on) { xms_ = on; }

void DosBoxSession::SetMemorySize(int mebibytes) { memorySize_ = mebibytes; }

std::string DosBoxSession::HostPath(const std::string& dosRelative) const {
  // "C:\T\A.SCR" becomes "/T/A.SCR", then "T/A.SCR" under the drive folder; letter case is kept.
  std::string path = dosRelative;
  if (path.size() >= 2 && path[1] == ':') path = path.substr(2);
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  if (!path.empty() && path[0] == '/') path = path.substr(1);
  return drive_ + "/" + path;
}

std::string DosBoxSession::ScreenDumpPath(const std::string& tag) const { return HostPath(tag + ".SCR"); }

int DosBoxSession::ExitCode(const std::string& tag) const {
  std::string text = ReadText(HostPath(tag + ".EXT"));
  if (text.empty()) return -1;
  return std::atoi(text.c_str());
}

bool DosBoxSession::Run(std::string* error) {
  std::ostringstream batch;
  batch << "@ECHO OFF\r\n";
  for (const std::string& line : setup_) batch << line << "\r\n";
  for (const DosCase& c : cases_) {
    std::filesystem::create_directories(HostPath(c.directory));
    batch << "CD \\" << c.directory << "\r\n";
    for (const std::string& line : c.before) batch << line << "\r\n";
    // Set for each case, empty when no dump is wanted, so the previous case's path does not carry
    // over.
    batch << "SET GANTRY_SCREEN_DUMP=" << (c.screenDump ? "C:\\" + c.tag + ".SCR" : "") << "\r\n";
    // A blank screen, attribute 07h, cursor home: how a native run starts.
    batch << "CLS\r\n" << c.commandLine << "\r\n";
    // Comes straight after the program, before another command can change ERRORLEVEL.
    batch << "CALL C:\\EXITCODE.BAT " << c.tag << "\r\n";
    for (const std::string& line : c.after) batch << line << "\r\n";
  }
  // Written last, so DONE.TXT shows that the batch got through every case.
  batch << "SET GANTRY_SCREEN_DUMP=\r\nCD \\\r\nECHO done>C:\\DONE.TXT\r\n";
  std::string conf = "[sdl]\noutput=surface\n[dosbox]\nmachine=" + machine_ +
                     "\nmemsize=" + std::to_string(memorySize_) +
                     "\n[cpu]\ncore=normal\ncycles=max\n"
                     "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[serial]\nserial1=" +
                     serial1_ + "\nserial2=disabled\n[dos]\nems=" + (ems_ ? "true" : "false") +
                     "\nxms=" + (xms_ ? "true" : "false") + "\n";
  std::string confPath = HostPath("DOSBOX.CNF");
  if (!WriteText(HostPath("RUN.BAT"), batch.str()) || !WriteText(HostPath("EXITCODE.BAT"), ExitCodeBatch()) ||
      !WriteText(confPath, conf)) {
    *error = "cannot write the batch files into " + drive_;
    return false;
  }
  std::string log = HostPath("DOSBOX.LOG");
  // HOME in the drive: each run keeps DOSBox's own settings file to itself.
  std::string command =
      "HOME='" + drive_ + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf '" +
      confPath + "' -c 'mount c \"" + drive_ + "\"' -c 'c:' -c 'CALL RUN.BAT' -c 'exit' >'" + log + "' 2>&1";
  // The status only goes into the error text; DONE.TXT decides success, since a run stopped by the
  // 120-second timeout leaves none.
  int status = std::system(command.c_str());
  if (ReadText(HostPath("DONE.TXT")).empty()) {
    *error = "DOSBox did not finish the batch (status " + std::to_string(status) + "): " + ReadText(log);
    return false;
  }
  return true;
}

std::string BuiltDosProgram(const std::string& name) { return std::string(GANTRY_DOS_DIR) + "/" + name; }
