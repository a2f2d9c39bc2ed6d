// The Windows API as the Windows side of the host includes it: Winsock
// before windows.h (which would otherwise bring the old Winsock in), and
// none of the rarely used parts.
#pragma once
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
