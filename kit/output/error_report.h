// The framed report of a run-time error, shown in place of the run time's
// one-line message.
#pragma once
#include "platform/types.h"

void RunTimeErrorReport();
void WriteErrorMessage(uint8_t number);
