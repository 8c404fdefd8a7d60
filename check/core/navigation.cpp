/*
 * Builds the wizard's page chain from the start options and test flags. Next picks the following
 * page from each page's pass flag, and a stack of the pages left lets Back retrace jumps.
 */
#include "check/core/navigation.h"

namespace ratimo::check {

Navigation::Navigation(const StartOptions& options, unsigned testFlags) : setupMode(options.setupMode) {
  // In setup mode a passed access probe ends the chain; otherwise the line-config flag chooses
  // step 3 or step 4. A failed probe leads to the catalogue.
  const int afterAccess = options.setupMode ? kNoPage : (testFlags & test_flags::kLineConfig) ? 3 : 4;
  const int afterProvider = options.bindingCheck ? 5 : 6;
  const PageState chain[kPageCount] = {
      {1, 1},           {2, kNoPage},          {afterAccess, 8},   {4, 4}, {afterProvider, afterProvider},
      {6, 6},           {7, kNoPage},          {kNoPage, kNoPage}, {kNoPage, kNoPage},
  };
  for (int i = 0; i < kPageCount; ++i) pages_[i] = chain[i];
}

bool Navigation::Stays(Page current) const {
  const PageState& page = At(current);
  return (page.passed ? page.nextOk : page.nextFail) == kNoPage;
}

int Navigation::Next(Page current) {
  if (Stays(current)) return kNoPage;
  const int from = static_cast<int>(current);
  const PageState& page = pages_[from];
  int to = page.passed ? page.nextOk : page.nextFail;
  // A target below 1 falls back to the page after from; kNoPage cannot get here, because Stays
  // returned first.
  if (to < 1) to = from + 1;
  if (repeatFromStart) {
    // The adapters are tested again after a repair.
    if (to == static_cast<int>(Page::DialUpDevices)) {
      to = static_cast<int>(Page::Adapters);
      setupMode = true;
    } else if (to == static_cast<int>(Page::AccessProbe)) {
      to = static_cast<int>(Page::LineConfig);
    }
  }
  history_.push_back(from);
  return to;
}

int Navigation::Back() {
  if (history_.empty()) return kNoPage;
  const int to = history_.back();
  history_.pop_back();
  return to;
}

}  // namespace ratimo::check
