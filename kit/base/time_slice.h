// Giving the rest of the time slice to the other programs of a multitasker
// while the kit waits (for a port, for a file another node holds).
#pragma once

void GiveUpTimeSlice();
