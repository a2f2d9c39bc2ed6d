// The `stdio` line on Windows: the handles the BBS gave the program as its
// standard input and output carry the caller (pipes, or a socket). The
// caller is there while both are.
#include "platform/host/devices/stdio_line.h"

#include <cstdio>

#include "platform/host/windows/handle_lines.h"

namespace platform {
namespace host {
namespace {

struct SetAside {
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  bool taken = false;
};
SetAside setAside;

// A copy of a standard handle that survives the C library's reopening of
// the stream on it, inherited by no program this one starts.
HANDLE CopyOf(DWORD which) {
  HANDLE original = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (original == nullptr || original == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

void ReopenOnNull(DWORD which, FILE* stream, const char* mode) {
  if (std::freopen("NUL", mode, stream) == nullptr) return;
  HANDLE null = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (null != INVALID_HANDLE_VALUE) SetStdHandle(which, null);
}

}  // namespace

void SetAsideStandardStreams(int argc, char** argv) {
  if (setAside.input != nullptr || setAside.taken || !StdioLineWanted(argc, argv)) return;
  setAside.input = CopyOf(STD_INPUT_HANDLE);
  setAside.output = CopyOf(STD_OUTPUT_HANDLE);
  // The local screen and keyboard never reach the caller.
  ReopenOnNull(STD_INPUT_HANDLE, stdin, "r");
  ReopenOnNull(STD_OUTPUT_HANDLE, stdout, "w");
}

std::unique_ptr<LineBackEnd> OpenStdioLine(std::string* error) {
  if (setAside.input == nullptr || setAside.output == nullptr || setAside.taken) {
    *error = "standard input and output are not set aside for a line (one port on stdio, set at start)";
    return nullptr;
  }
  setAside.taken = true;  // used: no second port gets them
  return MakeHandleLine(setAside.input, setAside.output, HandleKind::kFile, HandleOwner::kLine);
}

}  // namespace host
}  // namespace platform
