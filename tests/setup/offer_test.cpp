// The end of a completion: the optimisation offer and the restart questions, answered by a
// script, with the installed ratmon doing the optimisation.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "service/optimizer/tcp_optimizer.h"
#include "setup/core/setup_run.h"
#include "setup/core/texts.h"
#include "tests/setup/install_fixture.h"

namespace ratimo::setup::test {
namespace {

class ScriptedDialogs : public Dialogs {
 public:
  explicit ScriptedDialogs(std::function<bool(int)> answer) : answer_(std::move(answer)) {}
  bool Ask(const std::string& question) override {
    for (int id : {kTextAskOptimise, kTextRestartAfterOptimise, kTextRestartForInit, kTextAskUninstall})
      if (question == Text(id)) {
        asked.push_back(id);
        return answer_(id);
      }
    ADD_FAILURE() << "unexpected question: " << question;
    return false;
  }
  std::string AskText(const std::string&, const std::string& proposal) override { return proposal; }
  std::optional<ConnectionSettings> AskSettings(const ConnectionSettings& current) override { return current; }
  void Notice(const std::string&) override {}
  void Warning(const std::string& text) override { ADD_FAILURE() << text; }

  std::vector<int> asked;

 private:
  std::function<bool(int)> answer_;
};

class CountingRestarter : public Restarter {
 public:
  int Restart() override {
    ++calls;
    return 0;
  }
  int calls = 0;
};

using Offer = InstallTest;

// ratmon applies the optimisation in a process of its own; the restart it needs is offered only
// once that process has ended and the values are in force.
TEST_F(Offer, TheRestartIsOfferedOnlyOnceTheOptimisationIsWritten) {
  auto registry = Registry::OpenDefault();
  TcpOptimizer optimizer(*registry, TcpOptimizer::DefaultFiles());
  struct Case {
    const char* what;
    bool quiet;
    std::map<int, bool> answers;
    std::vector<int> asked;
    int restarts;
    bool optimised;
  } cases[] = {
      {"quiet", true, {}, {}, 0, false},
      {"declined", false, {{kTextAskOptimise, false}}, {kTextAskOptimise}, 0, false},
      {"chosen, restart later", false, {{kTextAskOptimise, true}, {kTextRestartAfterOptimise, false}},
       {kTextAskOptimise, kTextRestartAfterOptimise}, 0, true},
      {"chosen again, restart now", false, {{kTextAskOptimise, true}, {kTextRestartAfterOptimise, true}},
       {kTextAskOptimise, kTextRestartAfterOptimise}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts from the standard values.
    ASSERT_EQ(optimizer.Optimise(false), S_OK);
    bool optimisedWhenAsked = false;
    ScriptedDialogs dialogs([&](int id) {
      if (id == kTextRestartAfterOptimise) optimisedWhenAsked = optimizer.AlreadyOptimised();
      return c.answers.at(id);
    });
    CountingRestarter restarter;
    SetupRun run{*registry, dialogs, restarter, stage(), c.quiet, [&] { return optimizer.AlreadyOptimised(); }};
    EXPECT_EQ(Complete(run), kExitOk);
    EXPECT_EQ(dialogs.asked, c.asked);
    EXPECT_EQ(restarter.calls, c.restarts);
    EXPECT_EQ(optimizer.AlreadyOptimised(), c.optimised);
    EXPECT_EQ(optimisedWhenAsked, c.optimised);
  }
  // Optimised already: nothing to offer, and nothing needs a restart.
  ScriptedDialogs dialogs([](int) { return true; });
  CountingRestarter restarter;
  SetupRun run{*registry, dialogs, restarter, stage(), false, [&] { return optimizer.AlreadyOptimised(); }};
  EXPECT_EQ(Complete(run), kExitOk);
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(restarter.calls, 0);
}

// Setup runs as root through sudo; ratmon starts on the desktop as the user who called it.
TEST_F(Offer, RatmonStartsOnTheDesktopAsTheUserWhoStartedSetup) {
  const auto desktop = rig().desktop("desk");
  setenv("DISPLAY", desktop.display().c_str(), 1);
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  setenv("SUDO_UID", std::to_string(nobody->pw_uid).c_str(), 1);
  auto registry = Registry::OpenDefault();
  ScriptedDialogs dialogs([](int) { return false; });
  CountingRestarter restarter;
  SetupRun run{*registry, dialogs, restarter, stage(), true, [] { return false; }};
  ASSERT_EQ(Complete(run), kExitOk);
  unsetenv("SUDO_UID");
  unsetenv("DISPLAY");
  // The one process of the installed ratmon, and whose it is.
  pid_t ratmon = 0;
  uid_t owner = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
          std::error_code ec;
          if (std::filesystem::read_symlink(entry.path() / "exe", ec) != prefix() / "bin/ratmon") continue;
          struct stat info {};
          ::stat(entry.path().c_str(), &info);
          ratmon = std::stoi(entry.path().filename().string());
          owner = info.st_uid;
          return true;
        }
        return false;
      },
      "ratmon started"));
  EXPECT_EQ(owner, nobody->pw_uid);
  if (ratmon > 0) ::kill(ratmon, SIGKILL);
}

// The restart goes to logind on the system bus, not interactive: setup asked the user already.
TEST_F(Offer, TheRestartIsAskedOfLogind) {
  const std::string bus = rig().bus("bus");
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
  LogindRestarter restarter;
  const int refused = restarter.Restart();
  EXPECT_LT(refused, 0) << "no logind on the bus";
  EXPECT_EQ(Format(kTextRestartFailed, -refused).rfind("Windows konnte nicht neu gestartet werden!\nFehlercode: ", 0), 0u);

  // The stand-in ends with its input: a pipe that stays open keeps it running.
  const auto said = root() / "logind.out";
  rig().call({"spawn", "logind", "-", "sh", "-c", "sleep infinity | /usr/bin/python3 \"$0\" \"$1\" >\"$2\"", FAKE_LOGIND,
              bus, said.string()});
  ASSERT_TRUE(waitFor([&] { return ReadFile(said) == "ready\n"; }, "the stand-in's name on the bus"));
  EXPECT_EQ(restarter.Restart(), 0);
  EXPECT_TRUE(waitFor([&] { return ReadFile(said) == "ready\nreboot False\n"; }, "the reboot request")) << ReadFile(said);
}

}  // namespace
}  // namespace ratimo::setup::test
