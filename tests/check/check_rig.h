// The wizard against the rig: a namespace "near" whose eth0 (described as a DSL adapter) leads
// to "far", where the concentrators run.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/rig/rig_fixture.h"

namespace ratimo::check::test {

class CheckRig : public rig::RigTest {
 protected:
  void SetUp() override {
    // A machine root of this run's own: what an earlier run of the test left must not count.
    std::filesystem::remove_all(outputDir() / "root");
    near_ = std::make_unique<rig::Netns>(rig().netns("near"));
    far_ = std::make_unique<rig::Netns>(rig().netns("far"));
    rig().veth(*near_, "eth0", *far_, "eth0");
    SetAlias("Orvel DSL Adapter");
  }
  void SetAlias(const std::string& alias) {
    const std::string command = "ip -n " + near_->name() + " link set dev eth0 alias '" + alias + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::unique_ptr<rig::Netns> near_, far_;
};

}  // namespace ratimo::check::test
