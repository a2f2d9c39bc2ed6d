// The kit's texts are the door API's own (gantry/text.h): a door and the kit
// pass the same TextView and ShortString, so the kit's folders build on that
// header as on this one.
#pragma once
#include "gantry/text.h"
