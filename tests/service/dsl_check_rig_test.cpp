// The DSL line check with the real probe library against the rig's discovery concentrator, on a
// veth whose alias makes it a candidate. Needs root.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "service/core/dsl_check.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo {
namespace {

using rig::Netns;

class DslCheckRig : public rig::RigTest {
 protected:
  // The check's namespace "near" and the concentrator's "far", joined by a veth named eth0.
  void SetUp() override {
    near_ = std::make_unique<Netns>(rig().netns("near"));
    far_ = std::make_unique<Netns>(rig().netns("far"));
    rig().veth(*near_, "eth0", *far_, "eth0");
  }
  void SetAlias(const std::string& alias) {
    const std::string command = "ip -n " + near_->name() + " link set dev eth0 alias '" + alias + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::unique_ptr<Netns> near_, far_;
};

TEST_F(DslCheckRig, AConcentratorAnswersOnlyOnAnAdapterDescribedAsDsl) {
  rig().concentrator("ac", *far_, "eth0", {"--ac", "RigAC"});
  SetAlias("Büro");
  {
    auto in = near_->enter();
    EXPECT_EQ(CheckDsl(LINEPROBE_LIBRARY), S_FALSE) << "a virtual link without DSL in its alias was tried";
  }
  SetAlias("DSL-Modem");
  auto in = near_->enter();
  EXPECT_EQ(CheckDsl(LINEPROBE_LIBRARY), S_OK);

  // What the library writes: the offer's AC name, cut to the buffer and terminated.
  void* probe = dlopen(LINEPROBE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(probe, nullptr);
  const auto init = reinterpret_cast<int (*)(const char*, const void*, std::uint32_t)>(dlsym(probe, "DSLCheckInit"));
  const auto test = reinterpret_cast<int (*)(char*, std::uint32_t)>(dlsym(probe, "DSLCheckTest"));
  const auto deInit = reinterpret_cast<int (*)()>(dlsym(probe, "DSLCheckDeInit"));
  ASSERT_EQ(init("eth0", nullptr, 0), 0);
  EXPECT_NE(init("eth0", nullptr, 0), 0) << "a second open was accepted";
  char full[256];
  EXPECT_EQ(test(full, sizeof full), 1);
  EXPECT_STREQ(full, "RigAC");
  char cut[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(test(cut, sizeof cut), 1);
  EXPECT_STREQ(cut, "Rig");
  EXPECT_EQ(deInit(), 0);
  EXPECT_NE(deInit(), 0);
  dlclose(probe);
}

TEST_F(DslCheckRig, WithoutConcentratorNothingAnswers) {
  SetAlias("DSL-Modem");
  auto in = near_->enter();
  EXPECT_EQ(CheckDsl(LINEPROBE_LIBRARY), S_FALSE);
}

}  // namespace
}  // namespace ratimo
