// What the screen session takes from the operating system: where the screen
// goes, whether that is a terminal, its size, and what the session changes
// on it. Each operating system implements these (platform/host/linux/,
// platform/host/windows/).
#pragma once

namespace platform {
namespace host {

enum class RendererKind { Terminal, Plain, None };

// Makes the file or terminal `path` (a GANTRY_SCREEN value that names no
// renderer) the screen's standard output; one that cannot be opened is
// reported and leaves no screen.
void OsPlaceScreen(const char* path);
// Whether standard output is a terminal (a console on Windows).
bool OsOutputIsTerminal();
// Readies standard output for the renderer of `kind` and gives the kind
// that can show there (a console without VT sequences shows plain text).
RendererKind OsPrepareScreen(RendererKind kind);
// The terminal's rows and columns, 0 when unknown.
void OsTerminalSize(int* rows, int* columns);
// Puts back what OsPrepareScreen changed.
void OsEndScreen();

}  // namespace host
}  // namespace platform
