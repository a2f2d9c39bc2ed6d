// The smallest door: greets the caller, waits for a key and says goodbye.
#include "gantry/door.h"

void DoorMain() {
  ClearScreen();
  SendText("|11Hello, |15");
  SendLiteral(UserName());
  SendLine("|07!");
  SendText("Press a key within 30 seconds: ");
  if (GetKeyWithin(30) == kNoKey) {
    SendLine("no key came.");
  } else {
    SendLine("thank you.");
  }
  SendLine("|10Goodbye.|07");
}
