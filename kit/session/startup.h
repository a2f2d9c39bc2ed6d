// Kit start-up and the exit procedure every program ends through.
#pragma once
#include "platform/types.h"

// The kit modules' initialisation, in the fixed start-up order: console,
// communications layer, environment. Each program calls it before KitStartup.
void KitInit();
void KitStartup();
void KitExitProcedure();

// Display-colour settings of the kit; set to 0, 0, 15 on a monochrome screen.
extern uint8_t DisplayColour1;
extern uint8_t DisplayColour2;
extern uint8_t DisplayColour3;
// The three display colours back to their program-start values.
void ResetDisplayColours();
// The display colours and the exit step KitStartup displaced, as at program
// start.
void ResetStartup();
