// The big test door's generated part (make_big_door.py).
#pragma once
#include <stdint.h>

typedef uint32_t (*BigStep)(uint32_t);
constexpr uint32_t kBigTableWords = 40960;
constexpr uint32_t kBigStepCount = 2000;
extern const uint32_t kBigTable[kBigTableWords];
extern const BigStep kBigSteps[kBigStepCount];
