/*
 * Builds the Rig lazily, so a test that never calls rig() starts no run; TearDown destroys the run
 * after asking it to keep its logs when the test failed.
 */
#include "tests/rig/rig_fixture.h"

#include <chrono>
#include <thread>

namespace ratimo::rig {

Rig& RigTest::rig() {
  if (!run_) run_ = std::make_unique<Rig>();
  return *run_;
}

std::filesystem::path RigTest::outputDir() const {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Named after the running test, e.g. Suite.Test; create_directories also succeeds when the
  // folder exists.
  auto dir = std::filesystem::path(RIG_OUTPUT_ROOT) /
             (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::create_directories(dir);
  return dir;
}

bool RigTest::waitFor(const std::function<bool()>& done, const std::string& what) {
  // Uses the steady clock, so a change of the wall clock cannot stretch or cut the guard; done is
  // checked first, so a condition that already holds returns at once.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (!done()) {
    if (std::chrono::steady_clock::now() > bound) {
      ADD_FAILURE() << "no " << what << " within three minutes";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

void RigTest::TearDown() {
  // keepLogsIn must come before reset, because end receives the kept folder from the Rig's
  // destructor.
  if (run_ && HasFailure()) run_->keepLogsIn(outputDir() / "rig");
  run_.reset();
}

}  // namespace ratimo::rig
