#include "gantry/door.h"
void DoorMain() {}
