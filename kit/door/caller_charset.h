// The caller's character set, found out once after the start-up where the
// machine's line is set to detect it (GANTRY_COM<n>_CHARSET=detect).
#pragma once

// For a caller with ANSI on a line that detects the character set: tells
// the line whether the terminal takes UTF-8 or code page 437. Nothing on any
// other line, in a local session or without ANSI.
void DetectCallerCharset();
