// The door's own arguments, as the command line collected them.
#include "gantry/door.h"
#include "kit/session/command_line.h"

uint8_t DoorArgumentCount() { return ProgramArgumentCount; }

const char* DoorArgument(uint8_t index) {
  if (index >= ProgramArgumentCount) return "";
  const char* at = ProgramArguments;
  for (uint8_t i = 0; i < index; ++i) {
    while (*at != 0) ++at;
    ++at;
  }
  return at;
}
