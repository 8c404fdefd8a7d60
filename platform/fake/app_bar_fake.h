// Docks of a desktop that a test lays out by hand: strips other windows reserve, edges other
// bars hide at, and what the bar under test set.
#pragma once
#include <map>
#include <set>

#include "platform/app_bar.h"

namespace ratimo::fake {

class FakeAppBar final : public IAppBar {
 public:
  void SetDockType(Window window) override { docks.insert(window); }
  void SetStrut(Window window, const std::array<std::uint32_t, 12>& strut) override { struts[window] = strut; }
  Struts OtherStruts(Window window) override;
  bool ClaimAutoHideEdge(Window window, std::int32_t edge) override;
  void ReleaseAutoHideEdge(Window window, std::int32_t edge) override;

  std::set<Window> docks;
  std::map<Window, std::array<std::uint32_t, 12>> struts;
  std::map<std::int32_t, Window> edgeOwners;
};

}  // namespace ratimo::fake
