// GoogleTest fixture for tests against real peers: rig() starts a run on first use; the run is
// torn down after the test, keeping its logs and consoles in outputDir()/rig when it failed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "tests/rig/rig.h"

namespace ratimo::rig {

class RigTest : public ::testing::Test {
 protected:
  Rig& rig();
  // rig-output/<Suite>.<Test> below the test's build folder, for screenshots and kept logs.
  std::filesystem::path outputDir() const;
  // Polls until `done` holds; a hang guard of three minutes fails the test with `what`.
  bool waitFor(const std::function<bool()>& done, const std::string& what);
  void TearDown() override;

 private:
  std::unique_ptr<Rig> run_;
};

}  // namespace ratimo::rig
