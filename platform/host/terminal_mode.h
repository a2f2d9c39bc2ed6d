// The host terminal's modes during a session: the keyboard in raw mode, and
// the display settings the terminal renderer changes. Both are put back at
// the end of the session, at process exit and when a signal ends the process.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {
namespace host {

// Puts file descriptor 0 into raw mode when it is a terminal: keys arrive
// one by one, unechoed, with Enter as CR. Returns whether it did.
bool EnterRawKeyboard();
bool RawKeyboardActive();
// Marks the display as changed by the terminal renderer (line wrap off,
// colours), so an abnormal end still resets it.
void SetDisplayModesChanged(bool changed);
// Puts back what EnterRawKeyboard and the renderer changed; safe to call
// more than once.
void RestoreTerminal();

// Reads the bytes the terminal has for the keyboard, waiting up to
// `timeoutMs` (-1: until something comes). Returns the count; 0 when nothing
// came in time; -1 when the terminal is gone.
long ReadTerminalBytes(uint8_t* buffer, size_t size, int timeoutMs);

}  // namespace host
}  // namespace platform
