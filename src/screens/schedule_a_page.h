// The Schedule A page on display page 1: its painting, its per-line refresh
// and its own field loop over the eleven itemized lines.
#pragma once
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "record/client_record.h"

namespace est {

// Paints the whole page over what is there, without clearing; leaves 7 on 0.
void DrawScheduleAScreen(TextScreen& screen, const ClientRecord& rec);
// After line i (1..11; 12 edits nothing): claimed amount from the text, the
// line rule, the totals, and the line and totals shown again.
void ShowScheduleAItem(TextScreen& screen, ClientRecord& rec, int i);
// Runs the page until F5 or Esc. Called with page 1 written to and shown;
// returns with page 0 written to and shown. rawText and action are the main
// loop's, shared with the editor; line is the page's line index i.
void ScheduleAPage(Console& p, ClientRecord& rec, std::string& rawText, int16_t& action,
                   int16_t& line);

}  // namespace est
