// A key against a set of hot keys, as GetHotKey and menus take them.
#pragma once
#include "gantry/text.h"

// The entry of `keys` that `key` is (letters without regard to case), as
// written in `keys`; 0 when it is none of them.
char HotKeyOf(int key, TextView keys);
