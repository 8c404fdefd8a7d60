// The program the dial-up test of step 6 runs inside the rig's client guest, where the kernel
// has PPP: the step dials the concentrator through pppd over INTERFACE, as the wizard does.
// It judges nothing: the step's lines go to report.txt, what it saw of the dial to result.txt,
// pppd's log to the console.
// With --as-user it first does what the binding repair does (writes our peer on INTERFACE), then
// dials as a plain user of group dip ("nobody"), as a user who may run pppd would.
//
// Usage: check_dial_guest INTERFACE [--as-user]
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "check/core/binding_check.h"
#include "check/core/dialup_test.h"
#include "check/core/ppp_system.h"
#include "check/core/pppd_dialer.h"
#include "tests/check/recording_report.h"
#include "tests/dialup/facts.h"

namespace ratimo::check {
namespace {

// The wizard's dialer, watched: the entry's mode while it exists, the states, the hang-ups.
class WatchedDialer final : public IDialer {
 public:
  WatchedDialer(PppdDialer& pppd, dialup::FactWriter& facts) : pppd_(pppd), facts_(facts) {}

  int CreateEntry(const DialEntry& entry) override {
    const int error = pppd_.CreateEntry(entry);
    struct stat info {};
    entry_ = pppd_.EntryFile();
    if (error == 0 && ::stat(entry_.c_str(), &info) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%o", info.st_mode & 07777);
      facts_.Put("entry_mode", mode);
    }
    return error;
  }
  int Dial(const std::function<void(int)>& state) override {
    std::ostringstream states;
    const int error = pppd_.Dial([&](int s) {
      states << s << ',';
      state(s);
    });
    facts_.Put("states", states.str());
    facts_.Put("dial_error", error);
    return error;
  }
  void HangUp() override {
    facts_.Put("hang_ups", ++hangUps_);
    pppd_.HangUp();
  }
  void DeleteEntry() override {
    pppd_.DeleteEntry();
    facts_.Put("entry_left", std::filesystem::exists(entry_) ? 1 : 0);
  }

 private:
  PppdDialer& pppd_;
  dialup::FactWriter& facts_;
  std::filesystem::path entry_;
  int hangUps_ = 0;
};

// Leaves root for "nobody" in group dip, keeping the files already open. Empty, or what failed.
std::string BecomePlainUser() {
  const passwd* nobody = ::getpwnam("nobody");
  const group* dip = ::getgrnam("dip");
  if (!nobody || !dip) return "no user nobody or group dip";
  const gid_t groups[] = {dip->gr_gid};
  if (::setgroups(1, groups) != 0 || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
    return "cannot become nobody";
  return {};
}

int Main(const std::string& interface, bool asUser) {
  dialup::FactWriter facts("result.txt");
  std::ofstream lines("report.txt");
  const PppPaths paths = PppPaths::ThisMachine();
  const PppoeSupport support = FindPppoeSupport(paths);
  facts.Put("pppd", support.pppd.string());
  facts.Put("plugin", support.plugin);
  facts.Put("kernel", support.kernel ? 1 : 0);
  if (asUser) {
    std::string failed = WriteAccessPeer(paths.peers, *FindDriverProfile(1), interface, support.plugin);
    if (failed.empty()) failed = BecomePlainUser();
    facts.Put("as_user", failed.empty() ? std::to_string(::getuid()) : failed);
  }
  PppdDialer pppd(support.pppd, support.plugin, {}, paths.peers);
  pppd.SetLogEcho([](const std::string& line) { std::printf("pppd: %s\n", line.c_str()); });
  WatchedDialer dialer(pppd, facts);
  test::RecordingReport report;
  const std::atomic<bool> quit{false};
  const auto result = RunDialUpTest({{"PPPoE", "PPPoE über " + interface, interface}}, {dialer, report, quit, nullptr});
  for (const auto& line : report.lines) lines << line << '\n';
  facts.Put("passed", result.passed ? 1 : 0);
  facts.Put("code", report.error.Code());
  facts.Put("last_error", result.lastError);
  facts.Put("ppp_link_after", std::filesystem::exists("/sys/class/net/ppp0") ? 1 : 0);
  facts.Put("done", 1);
  return 0;
}

}  // namespace
}  // namespace ratimo::check

int main(int argc, char** argv) {
  const bool asUser = argc == 3 && std::string(argv[2]) == "--as-user";
  if (argc != 2 && !asUser) {
    std::fprintf(stderr, "usage: check_dial_guest INTERFACE [--as-user]\n");
    return 2;
  }
  return ratimo::check::Main(argv[1], asUser);
}
