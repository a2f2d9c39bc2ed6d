// What both converters do when the kit could not read a node file: the error
// banner, the reason and the usage line on the local screen, then exit code 0.
#pragma once
#include "kit/base/short_string.h"

// Halts when NodeRecordRead or NodeConfigRead is false; returns otherwise.
void StopUnlessNodeFilesRead(const char* bannerTitle);
