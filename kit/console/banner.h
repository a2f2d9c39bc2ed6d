// The framed error banner both converters show when they cannot run.
#pragma once
#include "kit/base/short_string.h"

void DrawBanner(TextView title, TextView credits);
