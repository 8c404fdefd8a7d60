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

// A program of this build tree that runs inside a user-mode-linux guest cannot start in the
// AddressSanitizer tree: its shadow memory must cover [0x7fff8000, 0x10007fff8000), and a
// user-mode-linux process ends at 0x7fc0000000 (its libraries from 0x40000000). No package or
// kernel module changes that; the release tree runs such a test.
#if defined(__SANITIZE_ADDRESS__)
#define RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN()                                                                         \
  GTEST_SKIP() << "only in the AddressSanitizer tree: the guest program's shadow memory [0x7fff8000, "          \
                  "0x10007fff8000) does not fit in a user-mode-linux process (it ends at 0x7fc0000000); the " \
                  "release tree runs this test"
#else
#define RIG_SKIP_GUEST_PROGRAM_UNDER_ASAN() (void)0
#endif
