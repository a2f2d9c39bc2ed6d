// The far end of a program's line in a test: what the program sent, read
// until a text has come.
#pragma once
#include <string>

// Reads from `fd` (a socket, a pipe or a pty's side) into `received` until
// `wanted` is in it, the far end closes, or ten seconds pass without it;
// `received` then.
std::string& ReadUntil(int fd, const std::string& wanted, std::string& received);
