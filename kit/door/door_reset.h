// The door layer's state back to the values a program starts with, as
// ResetKit does for the kit below it: a host that runs several doors in one
// process calls both before each run.
#pragma once

void ResetDoor();
