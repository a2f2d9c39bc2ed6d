// Opening the node's serial port for a session that is not local.
#pragma once

void PortStartup();
