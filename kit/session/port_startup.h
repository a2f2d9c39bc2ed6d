// Opening the node's serial port for a session that is not local.
#pragma once
#include "platform/types.h"

void PortStartup();
// A session that cannot start and says why opens the port the node
// configuration names as PortStartup does, without ending the program when
// it cannot: true when it opened and the caller is there.
bool OpenPortForReport();
// A door's -P: puts its line behind the port before it is opened; false
// when it cannot (the door has then ended already, or reports it). Null
// (a converter, a door without -P) keeps the line the machine has there.
extern bool (*SessionLineAttacher)(uint8_t port);
// The start-up's own state (the port number it chose, whether it installed
// the UART driver) as at program start.
void ResetPortStartup();
