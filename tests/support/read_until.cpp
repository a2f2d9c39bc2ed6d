/*
 * Polls a descriptor in short waits, gathering bytes until a wanted text appears.
 */
#include "support/read_until.h"

#include <poll.h>
#include <unistd.h>

std::string& ReadUntil(int fd, const std::string& wanted, std::string& received) {
  const int kLookMs = 50;
  const int kLooks = 200;  // ten seconds without a byte
  char buffer[512];
  // Counts idle waits in total, 200 x 50 ms; arriving bytes neither advance nor reset it.
  for (int looks = 0; received.find(wanted) == std::string::npos && looks < kLooks;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kLookMs) <= 0) {
      ++looks;
      continue;
    }
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}
