// The two ends of a line a test hands a program: the program's end and the
// caller's, over loopback TCP or a local stream socket pair.
#pragma once

// A connected pair of loopback TCP sockets; false when one could not be made.
bool TcpPair(int* lineEnd, int* callerEnd);

// TCP as TcpPair when `tcp`, else a local stream socket pair.
bool StreamPair(bool tcp, int* lineEnd, int* callerEnd);
