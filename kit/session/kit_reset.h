// Every piece of the kit's state back to the values a program starts with.
// On DOS each program starts with them; a host that runs several programs in
// one process calls this before each run.
#pragma once

void ResetKit();
