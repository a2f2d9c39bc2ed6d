// gantry-nodefile: the sysop's view of the BBS's binary files. `show` prints
// a file as a readable description, `build` turns a description back into
// the file; show followed by build gives the same bytes.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/records/records.h"

namespace {

// Error exits send this to stderr through UsageError, while an explicit help request prints it on
// stdout and exits with 0.
const char kUsage[] =
    "usage: gantry-nodefile show FILE [--kind KIND]\n"
    "       gantry-nodefile build KIND DESCRIPTION-FILE OUTPUT-FILE\n"
    "       gantry-nodefile --help\n"
    "\n"
    "KIND is node (PCEDOOR.DA<n>), config (EXPRESS.CF<n>), confer (CONFER.CFG)\n"
    "or bbsdat (BBS.DAT). show guesses it from the file name when --kind is not\n"
    "given. DESCRIPTION-FILE may be - for standard input.\n"
    "\n"
    "A description has one 'Name = value' line per field (strings quoted, with\n"
    "\\\" \\\\ and \\xNN escapes), 'raw OFFSET HEX...' lines for the bytes no field\n"
    "holds, an optional 'size BYTES' line for the file's length, and for\n"
    "CONFER.CFG a '[conference N]' line before each record. Bytes that no line\n"
    "sets are zero; '#' starts a comment.\n";

// Returns the exit status, so a caller can report and leave in one statement. The message goes to
// stderr because stdout carries the description that show prints.
int Fail(const std::string& message) {
  std::cerr << "gantry-nodefile: " << message << '\n';
  return 1;
}

int UsageError(const std::string& message) {
  std::cerr << "gantry-nodefile: " << message << "\n\n" << kUsage;
  return 1;
}

// Returns false only when the file cannot be opened, and *text is then left as it was. An empty
// source gives an empty text, which Parse accepts: it yields an all-zero record, or no bytes at
// all for confer.
bool ReadText(const std::string& path, std::string* text) {
  std::ostringstream buffer;
  if (path == "-") {
    buffer << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    buffer << in.rdbuf();
  }
  *text = buffer.str();
  return true;
}

int Show(int argc, char** argv) {
  std::string path;
  std::string kindWord;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // A trailing --kind with no word after it fails this test and the next two, and so ends as an
    // unexpected argument.
    if (arg == "--kind" && i + 1 < argc) {
      kindWord = argv[++i];
    } else if (arg.compare(0, 7, "--kind=") == 0) {
      // A bare "--kind=" leaves kindWord empty, so the kind is guessed from the file name as if
      // the option were absent.
      kindWord = arg.substr(7);
    } else if (path.empty() && (arg.empty() || arg[0] != '-')) {
      // Only the first plain argument becomes the path; a second one is an error. A file whose
      // name starts with '-' has to be given as ./-name.
      path = arg;
    } else {
      return UsageError("show: unexpected argument " + arg);
    }
  }
  if (path.empty()) return UsageError("show: no file given");
  records::FileKind kind;
  if (!kindWord.empty()) {
    if (!records::KindFromWord(kindWord, &kind)) return UsageError("unknown kind " + kindWord);
  } else if (!records::GuessKind(path, &kind)) {
    return Fail("cannot tell the kind of " + path + " from its name; give --kind node|config|confer|bbsdat");
  }
  std::vector<uint8_t> bytes;
  if (!records::ReadFile(path, &bytes)) return Fail("cannot read " + path);
  // A larger file would be described but not built back.
  if (bytes.size() > records::kMaxFileSize)
    return Fail(path + " has " + std::to_string(bytes.size()) +
                " bytes; show and build take files of at most " + std::to_string(records::kMaxFileSize));
  std::cout << records::Describe(kind, bytes);
  // Flushing first lets a failed write, such as one to a full disk, show in the stream state that
  // sets the exit status.
  std::cout.flush();
  return std::cout ? 0 : 1;
}

// The output file is written only after the whole description has parsed, so a mistake in any line
// leaves an existing output file untouched.
int Build(int argc, char** argv) {
  if (argc != 5) return UsageError("build takes KIND DESCRIPTION-FILE OUTPUT-FILE");
  records::FileKind kind;
  if (!records::KindFromWord(argv[2], &kind)) return UsageError(std::string("unknown kind ") + argv[2]);
  std::string source = argv[3];
  std::string text;
  if (!ReadText(source, &text)) return Fail("cannot read " + source);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!records::Parse(kind, text, &bytes, &error)) return Fail(source + ": " + error);
  if (!records::WriteFile(argv[4], bytes)) return Fail(std::string("cannot write ") + argv[4]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a file-size limit fails and is reported, instead of
  // ending the tool with a cut file and no word.
  std::signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) return UsageError("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (command == "show") return Show(argc, argv);
  if (command == "build") return Build(argc, argv);
  return UsageError("unknown command " + command);
}
