// Placeholder until the Schedule A page lands: returns to the main form at once.
#include "screens/schedule_a_page.h"

namespace est {
void DrawScheduleAScreen(TextScreen&, const ClientRecord&) {}
void ShowScheduleAItem(TextScreen&, ClientRecord&, int) {}
void ScheduleAPage(Platform& p, ClientRecord&, LoopState& loop) {
  p.Screen().SetPage(0);
  loop.currentPage = 1;
}
}  // namespace est
