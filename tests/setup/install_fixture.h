// A machine root of the test's own (RATIMO_ROOT) and the suite staged by `cmake --install`
// from this build tree, the way a package or the run command hands it to vrxinst.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "tests/rig/process.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::setup::test {

class InstallTest : public rig::RigTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& stage() const { return stage_; }
  std::filesystem::path prefix() const { return root_ / "opt/orvel-ratimo"; }
  std::filesystem::path manifest() const { return prefix() / "share/orvel-ratimo/manifest"; }

  // vrxinst with `args`, from the staged tree or the installed one, `answers` on its input.
  rig::ProcessResult Vrxinst(const std::vector<std::string>& args, const std::string& answers = "",
                             bool installed = false);
  // The installed ratimo-reg.
  rig::ProcessResult Reg(const std::vector<std::string>& args);
  // Every entry below the root with its kind, mode and content (links: their target), one line
  // each, so two listings compare whole.
  std::string Listing() const;

 private:
  std::filesystem::path folder_, root_, stage_;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace ratimo::setup::test
