// The fixed part of the main form on the page written to: labels, the
// identity box, the status panel with its function-key marks, the results box
// and the two-line key bar. Values are written into its gaps by others.
#pragma once

#include "platform/text_screen.h"

namespace est {

// Expects a cleared page with 7 on 0 in effect; leaves 7 on 0 in effect and
// the cursor at row 25, column 80. Reads nothing from the client record.
void DrawMainScreen(TextScreen& screen);

}  // namespace est
