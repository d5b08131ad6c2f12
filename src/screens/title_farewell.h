// The two screens that frame a run: the title screen with its timed feature
// lines and key prompt, and the farewell line after the operator exits.
#pragma once

#include "platform/console.h"

namespace est {

// Runs in the colours the console has at start; returns after a key press
// (the key is dropped, and one more if it is already waiting). Leaves 7 on 0
// in effect and the screen as it is.
void ShowTitleScreen(Console& p);

// Expects a freshly cleared screen; writes the thanks line at row 5, column 18.
void ShowFarewell(TextScreen& screen);

}  // namespace est
