// DROPSHIM's main logic, in the converters' library so that a test can run
// it in its own process: claims DOOR.SYS, starts the kit, ends (leaving no
// DOOR.SYS) unless both node files were read, writes DOOR.SYS and halts
// with 0.
#pragma once

[[noreturn]] void RunDropshim();
