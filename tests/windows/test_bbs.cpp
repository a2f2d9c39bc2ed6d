// TESTBBS.EXE: the part of a Windows BBS that starts a door for a telnet
// caller, for the Windows tests under Wine.
//
//   TESTBBS PORT NODEDIR USERNAME ALIAS DOOR [ARGUMENT...]
//
// It listens on 127.0.0.1:PORT (0: a free port of the system's choosing),
// writes the port it listens on to NODEDIR\TESTBBS.PRT (a line), takes one caller, makes the caller's socket
// inheritable, writes NODEDIR\DOOR32.SYS (comm type 2, that socket's handle,
// USERNAME as the user's name, ALIAS as the alias), starts DOOR -F<that file> [ARGUMENT...] in
// NODEDIR with the handles inherited, and waits for it. Then it has its
// caller back: it sends "Back at the BBS: the door ended with N." on its own
// socket (when the caller is still there) and hangs up. Its exit code is
// the door's (250 when the BBS itself failed, with the reason on standard
// error). With TESTBBS_HOLD naming a
// file, the BBS holds that file open, sharing it with no one, while the door
// runs (another node's program in the middle of its update, say).
#include <winsock2.h>
// Winsock comes before windows.h.
#include <windows.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBbsFailed = 250;

int Fail(const char* what) {
  std::fprintf(stderr, "TESTBBS: %s (error %lu, Winsock %d)\n", what, GetLastError(), WSAGetLastError());
  return kBbsFailed;
}

// A Windows command line argument, quoted where it must be.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: TESTBBS PORT NODEDIR USERNAME ALIAS DOOR [ARGUMENT...]\n");
    return kBbsFailed;
  }
  WSADATA winsock{};
  if (WSAStartup(MAKEWORD(2, 2), &winsock) != 0) return Fail("WSAStartup");
  std::string nodeDir = argv[2];
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(static_cast<u_short>(std::atoi(argv[1])));
  where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      listen(listener, 1) != 0)
    return Fail("cannot listen");
  // The caller learns the port once the BBS listens on it: a port chosen
  // beforehand could be taken by another program meanwhile.
  int size = sizeof where;
  if (getsockname(listener, reinterpret_cast<sockaddr*>(&where), &size) != 0) return Fail("getsockname");
  FILE* portFile = std::fopen((nodeDir + "\\TESTBBS.PRT").c_str(), "wb");
  if (portFile == nullptr) return Fail("cannot write TESTBBS.PRT");
  std::fprintf(portFile, "%u\r\n", static_cast<unsigned>(ntohs(where.sin_port)));
  std::fclose(portFile);
  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return Fail("SetHandleInformation");

  std::string dropfile = nodeDir + "\\DOOR32.SYS";
  FILE* file = std::fopen(dropfile.c_str(), "wb");
  if (file == nullptr) return Fail("cannot write DOOR32.SYS");
  std::fprintf(file, "2\r\n%llu\r\n38400\r\nGANTRY test BBS\r\n12\r\n%s\r\n%s\r\n50\r\n30\r\n1\r\n4\r\n",
               static_cast<unsigned long long>(caller), argv[3], argv[4]);
  std::fclose(file);

  std::string command = Quoted(argv[5]) + " " + Quoted("-F" + dropfile);
  for (int i = 6; i < argc; ++i) command += " " + Quoted(argv[i]);
  HANDLE held = INVALID_HANDLE_VALUE;
  if (const char* hold = std::getenv("TESTBBS_HOLD")) {
    held = CreateFileA(hold, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (held == INVALID_HANDLE_VALUE) return Fail("cannot hold TESTBBS_HOLD");
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION door{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nodeDir.c_str(), &startup,
                      &door))
    return Fail("cannot start the door");
  WaitForSingleObject(door.hProcess, INFINITE);
  DWORD code = kBbsFailed;
  GetExitCodeProcess(door.hProcess, &code);
  CloseHandle(door.hThread);
  CloseHandle(door.hProcess);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

  std::string back = "\r\nBack at the BBS: the door ended with " + std::to_string(code) + ".\r\n";
  // A caller who hung up in the door gets nothing more; the exit code is
  // the door's all the same.
  if (send(caller, back.data(), static_cast<int>(back.size()), 0) != static_cast<int>(back.size()))
    std::fprintf(stderr, "TESTBBS: the caller has gone (Winsock %d)\n", WSAGetLastError());
  shutdown(caller, SD_SEND);
  closesocket(caller);
  WSACleanup();
  return static_cast<int>(code);
}
