// The dial-up watcher when an announcement comes before the connection list shows the change:
// it counts again every 200 ms, up to five times, and reports only a count that changed.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/fake/virtual_time.h"
#include "platform/ras_watcher.h"

namespace ratimo {
namespace {

using namespace std::chrono_literals;
constexpr auto kPatience = 30s;  // only a watcher that hangs takes this long

// A connection list that shows a new connection only from a given count on after its
// announcement: the count before the announcement is 0.
class LaggingConnections final : public IRasConnections {
 public:
  // `shownFrom`: the count (1 = the first one after the announcement) that shows the new
  // connection; nullopt = never.
  explicit LaggingConnections(std::optional<int> shownFrom) : shownFrom_(shownFrom) {}

  int CountActive() override {
    std::lock_guard lock(mutex_);
    if (!announced_) return 0;
    ++countsSinceAnnouncement_;
    return shownFrom_ && countsSinceAnnouncement_ >= *shownFrom_ ? 1 : 0;
  }
  std::vector<std::string> ActiveEntryNames() override { return {}; }
  std::unique_ptr<IRasNotifier> Subscribe() override { return std::make_unique<Notifier>(*this); }

  void AnnounceConnection() {
    std::lock_guard lock(mutex_);
    announced_ = true;
    events_.push_back(IRasNotifier::Event::Connected);
    changed_.notify_all();
  }
  // Waits until the watcher waits for the next announcement after `waits` earlier waits.
  bool WaitUntilWaiting(int waits) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return waits_ > waits && events_.empty(); });
  }
  int CountsSinceAnnouncement() {
    std::lock_guard lock(mutex_);
    return countsSinceAnnouncement_;
  }

 private:
  class Notifier final : public IRasNotifier {
   public:
    explicit Notifier(LaggingConnections& owner) : owner_(owner) {}
    bool Registered() const override { return true; }
    Event Wait(std::chrono::milliseconds) override {
      std::unique_lock lock(owner_.mutex_);
      ++owner_.waits_;
      owner_.changed_.notify_all();
      owner_.changed_.wait(lock, [&] { return stopped_ || !owner_.events_.empty(); });
      if (stopped_) return Event::Stopped;
      const Event event = owner_.events_.front();
      owner_.events_.pop_front();
      return event;
    }
    void Stop() override {
      std::lock_guard lock(owner_.mutex_);
      stopped_ = true;
      owner_.changed_.notify_all();
    }

   private:
    LaggingConnections& owner_;
    bool stopped_ = false;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<IRasNotifier::Event> events_;
  const std::optional<int> shownFrom_;
  bool announced_ = false;
  int countsSinceAnnouncement_ = 0;
  int waits_ = 0;
};

struct LagCase {
  const char* what;
  std::optional<int> shownFrom;
  std::vector<std::pair<bool, int>> reports;  // after the first report of 0
  int counts;                                 // taken after the announcement
};

class RasWatcherLag : public ::testing::TestWithParam<LagCase> {};

TEST_P(RasWatcherLag, CountsAgainUntilTheListShowsTheChange) {
  const LagCase& c = GetParam();
  LaggingConnections connections(c.shownFrom);
  fake::VirtualClock clock;
  fake::VirtualEventLoop loop(clock);
  std::vector<std::pair<bool, int>> reports;
  RasCountWatcher watcher(connections, loop);
  watcher.Start([&](bool risen, int count) { reports.emplace_back(risen, count); });
  ASSERT_TRUE(connections.WaitUntilWaiting(0));
  loop.RunPending();
  ASSERT_EQ(reports, (std::vector<std::pair<bool, int>>{{false, 0}}));

  connections.AnnounceConnection();
  // Back to waiting: the watcher has counted all it will for this announcement.
  ASSERT_TRUE(connections.WaitUntilWaiting(1));
  loop.RunPending();
  reports.erase(reports.begin());
  EXPECT_EQ(reports, c.reports) << c.what;
  EXPECT_EQ(connections.CountsSinceAnnouncement(), c.counts) << c.what;
  EXPECT_EQ(watcher.LastCount(), c.reports.empty() ? 0 : c.reports.back().second) << c.what;
  watcher.Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Watcher, RasWatcherLag,
    ::testing::Values(
        // Shown at the fourth count: three re-counts 200 ms apart, 600 ms after the announcement.
        LagCase{"list lags 600 ms", 4, {{true, 1}}, 4},
        // Never shown: the first count and five re-counts over a second, then nothing is posted.
        LagCase{"list never shows it", std::nullopt, {}, 6}),
    [](const auto& info) { return std::string(info.param.shownFrom ? "Lags600ms" : "NeverShows"); });

}  // namespace
}  // namespace ratimo
