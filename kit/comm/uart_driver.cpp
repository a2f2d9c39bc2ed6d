// The direct UART driver. Until its operations exist, installing it fills the
// table with the not-supported set, so a session that needs the port fails to
// open it with 8905; the driver replaces this with its own 29 operations.
#include "kit/comm/driver_table.h"

void InstallUartDriver() {
  InstallUnsupportedDriver();
  ActiveDriver.ReportError = ReportError;
}
