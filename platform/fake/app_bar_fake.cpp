/*
 * Keeps test-set struts per window and a single owner per auto-hide edge.
 */
#include "platform/fake/app_bar_fake.h"

namespace ratimo::fake {

Struts FakeAppBar::OtherStruts(Window window) {
  Struts widest;
  for (const auto& [owner, strut] : struts)
    if (owner != window) widest = Wider(widest, strut);
  return widest;
}

bool FakeAppBar::ClaimAutoHideEdge(Window window, std::int32_t edge) {
  auto [it, added] = edgeOwners.emplace(edge, window);
  // The first claimant holds the edge; its repeated claims succeed and other windows fail until it
  // releases.
  return added || it->second == window;
}

void FakeAppBar::ReleaseAutoHideEdge(Window window, std::int32_t edge) {
  if (auto it = edgeOwners.find(edge); it != edgeOwners.end() && it->second == window) edgeOwners.erase(it);
}

}  // namespace ratimo::fake
