#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {

Rig& RigTest::rig() {
  if (!run_) run_ = std::make_unique<Rig>();
  return *run_;
}

std::filesystem::path RigTest::outputDir() const {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(RIG_OUTPUT_ROOT) /
             (std::string(test->test_suite_name()) + "." + test->name());
  std::filesystem::create_directories(dir);
  return dir;
}

void RigTest::TearDown() {
  if (run_ && HasFailure()) run_->keepLogsIn(outputDir() / "rig");
  run_.reset();
}

}  // namespace ratimo::rig
