// Reading records from the BBS's own files (BBS.DAT, CONFER.CFG), which
// the board may hold open at the same moment.
#pragma once
#include "kit/base/short_string.h"
#include "platform/dos_files.h"

// Opens the file HomeDir + `name` for reading (others may read, not write),
// trying up to 21 times, one timer tick apart; the open mode of later opens
// is left as it was. False when every attempt failed or the name does not
// fit DOS's 79 characters; the file is then left closed, so the next
// operation on it gives 103.
bool OpenBbsFile(platform::RecordFile& file, TextView name, uint16_t recordSize);
// Checks the I/O result of the last operation: any failure ends the program
// as a run-time error of that number (103 on a file that is not open, 100 on
// a short read).
void CheckBbsFileResult();
