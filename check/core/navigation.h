// The wizard's page chain: which page follows which, depending on each step's result, and the
// way back along the pages actually visited (a step may jump, and Back must retrace the jump).
#pragma once
#include <array>
#include <vector>

#include "check/core/start_options.h"

namespace ratimo::check {

enum class Page {
  Intro = 0,
  Adapters = 1,      // step 1
  AccessProbe = 2,   // step 2
  LineConfig = 3,    // step 3
  Provider = 4,      // step 4
  Bindings = 5,      // step 3b
  DialUpDevices = 6, // step 5
  DialUpTest = 7,    // step 6
  Catalogue = 8,
};
inline constexpr int kPageCount = 9;
inline constexpr int kNoPage = -1;  // no next page: Next keeps the user where they are

// Which wizard buttons a page offers.
enum class WizardButtons { None = 0, Back = 1, Next = 2, BackNext = 3, BackFinish = 5 };

class Navigation {
 public:
  struct PageState {
    int nextOk = kNoPage;
    int nextFail = kNoPage;
    bool passed = true;
  };

  // The chain as the start options and the update information's test flags set it up.
  Navigation(const StartOptions& options, unsigned testFlags);

  PageState& At(Page page) { return pages_[static_cast<int>(page)]; }
  const PageState& At(Page page) const { return pages_[static_cast<int>(page)]; }

  // A repair asked for the steps to run again from step 1.
  bool repeatFromStart = false;
  // Set when a repeat sends the run back through step 1 in setup mode.
  bool setupMode = false;

  // Next on `current`: the page to show, or kNoPage to stay. The move is remembered for Back.
  int Next(Page current);
  // Next would keep the user on `current` (the chain ends there, or the step failed there).
  bool Stays(Page current) const;
  // Back: the page the last Next came from, or kNoPage at the start.
  int Back();
  const std::vector<int>& History() const { return history_; }

 private:
  std::array<PageState, kPageCount> pages_{};
  std::vector<int> history_;
};

// The test flags of the update information: run step 3; offer the report upload; ask first.
namespace test_flags {
inline constexpr unsigned kLineConfig = 1u << 0;
inline constexpr unsigned kUpload = 1u << 1;
inline constexpr unsigned kAskUpload = 1u << 2;
}  // namespace test_flags

}  // namespace ratimo::check
