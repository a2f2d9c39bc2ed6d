// The framed error banner both converters show when they cannot run.
#pragma once
#include "kit/base/short_string.h"

void DrawBanner(TextView title, TextView credits);
// The banner as a caller's terminal gets it, byte by byte: its rows whole
// (code page 437 box characters, no colours, each row ended by CR LF), the
// texts in the places DrawBanner gives them.
void SendBannerRows(TextView title, TextView credits, void (*sendByte)(uint8_t));
