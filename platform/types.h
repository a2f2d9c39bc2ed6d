// Fixed-width integer types for every target. Kit code includes this instead
// of any C++ library header, so the same sources build freestanding for DOS.
#pragma once
#include <stddef.h>
#include <stdint.h>
