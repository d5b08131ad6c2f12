// Placeholder display until the picture formatter lands.
#include "estimate/estimate.h"

namespace est {
void ShowEstimate(TextScreen& screen, const ClientRecord&) {
  screen.SetColor(7, 0);
}
}  // namespace est
