// The TCP/IP optimisation: registry values, the sysctl drop-in and the answers.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "service/optimizer/tcp_optimizer.h"
#include "tests/service/service_test_support.h"

namespace ratimo {
namespace {

constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// folder_ is declared before registry_ and dropIn_, so it exists when their initialisers use its
// path.
class OptimizerTest : public ::testing::Test {
 protected:
  OptimizerTest() : registry_(test::OpenRegistry(folder_)) {}

  TcpOptimizer Optimizer(const std::string& kernelRmem) {
    std::ofstream(folder_.path() / "tcp_rmem") << kernelRmem << "\n";
    return TcpOptimizer(*registry_, {dropIn_, folder_.path() / "tcp_rmem"});
  }

  // A missing drop-in reads as empty.
  std::string DropIn() {
    std::ifstream in(dropIn_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test::TempFolder folder_;
  std::unique_ptr<Registry> registry_;
  std::filesystem::path dropIn_ = folder_.path() / "etc/sysctl.d/60-ratimo-dsl.conf";
};

// Only a DWORD strictly above 10000 counts: 10000 does not, 16000 does. A string "65535" counts as
// nothing.
TEST_F(OptimizerTest, AnyWindowAboveTenThousandCountsWhoeverSetIt) {
  auto optimizer = Optimizer("4096 131072 6291456");
  EXPECT_FALSE(optimizer.IsOptimised());
  for (const auto& [value, optimised] : {std::pair{RegValue::Dword(8192), false}, {RegValue::Dword(10000), false},
                                         {RegValue::Dword(16000), true}, {RegValue::Dword(65535), true},
                                         {RegValue::Dword(0xFFFFFFFF), true}, {RegValue::Sz("65535"), false}}) {
    ASSERT_EQ(registry_->SetValue(RegRoot::HKLM, kParameters, "TcpWindowSize", value), REG_OK);
    EXPECT_EQ(optimizer.IsOptimised(), optimised);
  }
}

// Setup offers the optimisation unless its own values are in force: a window of at least 32000
// and window scaling, which a window of 16000 alone is not.
TEST_F(OptimizerTest, SetupCountsOnlyAFullWindowWithScalingAsAlreadyOptimised) {
  auto optimizer = Optimizer("4096 131072 6291456");
  EXPECT_FALSE(optimizer.AlreadyOptimised());
  // An empty optional deletes the value, so the registry holds only this case's pair.
  struct Case {
    std::optional<RegValue> window, scaling;
    bool already;
  } cases[] = {
      {RegValue::Dword(32767), RegValue::Dword(1), true},   {RegValue::Dword(32000), RegValue::Dword(1), true},
      {RegValue::Dword(65535), RegValue::Dword(1), true},   {RegValue::Dword(31999), RegValue::Dword(1), false},
      {RegValue::Dword(16000), RegValue::Dword(1), false},  {RegValue::Dword(32767), RegValue::Dword(3), false},
      {RegValue::Dword(32767), std::nullopt, false},        {std::nullopt, RegValue::Dword(1), false},
      {RegValue::Sz("32767"), RegValue::Dword(1), false},   {RegValue::Dword(32767), RegValue::Sz("1"), false},
  };
  for (const auto& c : cases) {
    // Both the window and scaling must be DWORDs, with a window of at least 32000 and scaling
    // exactly 1. 32767 with scaling 3 fails.
    for (const auto& [name, value] : {std::pair{"TcpWindowSize", c.window}, {"Tcp1323Opts", c.scaling}}) {
      if (value) ASSERT_EQ(registry_->SetValue(RegRoot::HKLM, kParameters, name, *value), REG_OK);
      else registry_->DeleteValue(RegRoot::HKLM, kParameters, name);
    }
    EXPECT_EQ(optimizer.AlreadyOptimised(), c.already) << (c.window ? c.window->AsDword().value_or(0) : 0);
  }
  // What the optimisation writes is what setup looks for.
  ASSERT_EQ(optimizer.Optimise(true), S_OK);
  EXPECT_TRUE(optimizer.AlreadyOptimised());
}

// The kernel default 131072 is already above the window 32767, so no tcp_rmem line is written.
TEST_F(OptimizerTest, OnWritesTheValuesAndNeverLowersTheKernelsWindow) {
  auto optimizer = Optimizer("4096 131072 6291456");
  EXPECT_EQ(optimizer.Optimise(true), S_OK);
  EXPECT_TRUE(optimizer.IsOptimised());
  EXPECT_EQ(registry_->GetValue(RegRoot::HKLM, kParameters, "TcpWindowSize")->AsDword(), 32767u);
  EXPECT_EQ(registry_->GetValue(RegRoot::HKLM, kParameters, "Tcp1323Opts")->AsDword(), 1u);
  EXPECT_NE(DropIn().find("net.ipv4.tcp_window_scaling = 1\n"), std::string::npos);
  EXPECT_EQ(DropIn().find("tcp_rmem"), std::string::npos) << DropIn();
  // A kernel whose default is below the window gets it raised, its minimum kept.
  EXPECT_EQ(Optimizer("4096 16384 20000").Optimise(true), S_OK);
  // Default 16384 is below 32767, so default and maximum are raised to 32767 and the minimum 4096
  // is kept.
  EXPECT_NE(DropIn().find("net.ipv4.tcp_rmem = 4096 32767 32767\n"), std::string::npos) << DropIn();
}

// The foreign Hostname value must survive the off switch.
TEST_F(OptimizerTest, OffDeletesExactlyItsOwnValues) {
  ASSERT_EQ(registry_->SetValue(RegRoot::HKLM, kParameters, "Hostname", RegValue::Sz("pc")), REG_OK);
  auto optimizer = Optimizer("4096 131072 6291456");
  ASSERT_EQ(optimizer.Optimise(true), S_OK);
  EXPECT_EQ(optimizer.Optimise(false), S_OK);
  EXPECT_FALSE(optimizer.IsOptimised());
  EXPECT_FALSE(registry_->GetValue(RegRoot::HKLM, kParameters, "Tcp1323Opts"));
  EXPECT_EQ(registry_->GetValue(RegRoot::HKLM, kParameters, "Hostname")->AsString(), "pc");
  EXPECT_FALSE(std::filesystem::exists(dropIn_));
  // Nothing to delete is no failure.
  EXPECT_EQ(optimizer.Optimise(false), S_OK);
}

TEST_F(OptimizerTest, UnwritableDropInAnswersSFalse) {
  // A file where the drop-in's folder should be.
  std::filesystem::create_directories(folder_.path() / "etc");
  // A file named sysctl.d makes creating the drop-in's folder fail.
  std::ofstream(folder_.path() / "etc/sysctl.d") << "not a folder";
  auto optimizer = Optimizer("4096 131072 6291456");
  // The registry values are still written, so only the drop-in's failure shows, as S_FALSE.
  EXPECT_EQ(optimizer.Optimise(true), S_FALSE);
  // The registry, which is the state, says what is in force.
  EXPECT_TRUE(optimizer.IsOptimised());
}

}  // namespace
}  // namespace ratimo
