// A door's -P<line>: the session's line named on the command line, in any
// form a host line setting takes (`tcp:HOST:PORT`, `stdio`, `fd:N`, ...), for
// a BBS that passes its caller's line only in the door's arguments. It is
// put behind the port the session opens (the dropfile's port, COM1 when it
// names none) and wins over the machine's own setting for that port.
#pragma once
#include "kit/base/short_string.h"

// The line -P named; empty when none was.
extern Text LineArgument;

// Looks for -P<line> among the arguments (/P as well, any case); with one,
// port start-up puts that line behind its port. The help screen lists -P.
// Called by a door's start-up before KitStartup.
void TakeLineArgument();

// LineArgument empty, as at program start.
void ResetLineArgument();
