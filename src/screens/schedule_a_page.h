// The Schedule A page on display page 1: its painting, its per-line refresh
// and its own field loop over the eleven itemized lines.
#pragma once

#include "platform/platform.h"
#include "record/client_record.h"

namespace est {

// Paints the whole page over what is there, without clearing; leaves 7 on 0.
void DrawScheduleAScreen(TextScreen& screen, const ClientRecord& rec);
// After line i (1..11; 12 edits nothing): claimed amount from the text, the
// line rule, the totals, and the line and totals shown again.
void ShowScheduleAItem(TextScreen& screen, ClientRecord& rec, int i);
// Runs the page until F5 or Esc. Called with page 1 written to and shown and
// currentPage 2; returns with page 0 written to and shown and currentPage 1.
void ScheduleAPage(Platform& p, ClientRecord& rec, LoopState& loop);

}  // namespace est
