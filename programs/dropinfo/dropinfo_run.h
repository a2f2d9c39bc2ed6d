// DROPINFO's main logic, in the converters' library so that a test or a
// fuzz target can run it in its own process: claims DORINFO.DEF, starts the
// kit, ends (leaving no DORINFO.DEF) unless both node files were read,
// writes DORINFO.DEF and halts with 0.
#pragma once

[[noreturn]] void RunDropinfo();
