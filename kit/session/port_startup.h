// Opening the node's serial port for a session that is not local.
#pragma once

void PortStartup();
// The start-up's own state (the port number it chose, whether it installed
// the UART driver) as at program start.
void ResetPortStartup();
