// The Windows API as the Windows side of the host includes it: Winsock
// before windows.h (which would otherwise bring the old Winsock in), and
// none of the rarely used parts but the timer resolution.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <winsock2.h>
#include <ws2tcpip.h>
// windows.h comes after Winsock, and the timer functions after windows.h.
#include <windows.h>
// (The multimedia timer: timeBeginPeriod.)
#include <timeapi.h>
