// The sysop's keys on the local keyboard while a caller is on line, and the
// sysop's chat with the caller.
#pragma once
#include "gantry/door.h"

// Alt with a letter: 256 + the letter key's BIOS scan code.
enum : int {
  kKeyAltC = kKeyExtended + 0x2E,
  kKeyAltD = kKeyExtended + 0x20,
  kKeyAltH = kKeyExtended + 0x23,
};

// Sysop keys on, no chat running, no chat-end hook: as a program starts.
void ResetSysopKeys();
// Whether the sysop keys act now: a caller on line, and the door has not
// turned them off.
bool SysopKeysActive();
// A key from the local keyboard: true when it was a sysop key, done here
// (it then types nothing for the caller).
bool TakeSysopKey(int key);
// The chat between the sysop and the caller, until the sysop ends it
// (Alt-C again); the door goes on where it was.
void RunChat();
