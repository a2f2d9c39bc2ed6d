// The door's log: its file's name and the kit's own entries at the start
// and the end of a session.
#pragma once

// NAME.LOG after the program's name, and no end entry due.
void ResetDoorLog();
// The start entry (the caller's name); from now on the end of the program,
// however it comes, writes the end entry (the exit code and why).
void StartDoorLog();
