// A door that cannot start from what its BBS gave it says why: the error
// banner and the reason on the local screen and, when the caller's line is
// known, to the caller too, in code page 437, before the program ends.
#pragma once
#include "kit/base/short_string.h"

// No port: the caller's line is not known, the report stays local.
const uint8_t kNoReportPort = 0xFF;

// Draws the banner and sends `reason` (and `advice` under it, when not
// empty), then ends the program with exit code 0. With `port` other than
// kNoReportPort, that port (0 is COM1) is opened through the UART driver
// and, when the caller is there, gets the banner and both lines as well.
[[noreturn]] void StopStartup(TextView reason, TextView advice, uint8_t port);
// Whether StopStartup is under way (a line it opens must not stop again).
bool StartupStopping();
// No stop under way, as at program start.
void ResetStartupFailure();
