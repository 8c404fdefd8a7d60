// The pppd dial-up service's own plumbing, with scripted programs in pppd's place: the private
// entry, the states from the log lines, the exit status, the hang-up. The real pppd dials in
// dial_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "check/core/binding_check.h"
#include "check/core/pppd_dialer.h"
#include "tests/registry/temp_dir.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;
using namespace dial_state;

fs::path Script(const fs::path& folder, const std::string& body) {
  const fs::path program = folder / "pppd";
  std::ofstream(program) << "#!/bin/sh\n" << body;
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

const DialEntry kEntry = [] {
  DialEntry entry;
  entry.device = {"PPPoE", "PPPoE über eth0", "eth0"};
  return entry;
}();

// The program keeps its arguments and a copy of the entry it was given, with its mode.
const char* kKeepsWhatItGot =
    "cd \"$(dirname \"$0\")\"; echo \"$*\" > arguments\n"
    "while [ \"$1\" != file ]; do shift; done\n"
    "stat -c %a \"$2\" > mode; cp \"$2\" entry; exit 8\n";

std::string Slurp(const fs::path& file) {
  std::ifstream in(file);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

TEST(PppdDialerPlumbing, TheEntryIsPrivateHoldsTheDialAndIsGoneAfterwards) {
  // pppd takes the plugin, the interface, noauth and linkname only from root or a peer file:
  // through a peer of ours on the device's interface the entry holds what any user may set.
  const std::vector<std::string> everything = {"plugin pppoe.so\n", "nic-eth0\n", "linkname \"DSLCheck\"\n", "noauth\n"};
  const std::vector<std::string> anyUser = {"user \"teb-zqluf/896905\"\n", "password \"orvelTest\"\n", "nodetach\n",
                                            "maxfail 1\n", "nopersist\n", "nodefaultroute\n", "debug\n"};
  struct Case {
    const char* name;
    std::string ourPeerOn;   // the interface a peer of ours ("orvel-dsl") dials, if any
    std::string usersPeerOn; // the interface the user's own peer ("provider") dials, if any
    std::string call;        // what comes before "file ENTRY"
  };
  const Case cases[] = {
      {"no peer", "", "", ""},
      {"ours on the device's interface", "eth0", "", "call orvel-dsl "},
      {"ours on another interface", "eth1", "", ""},
      {"only the user's on the device's interface", "", "eth0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path peers = dir.Path() / "peers";
    fs::create_directories(peers);
    if (!c.ourPeerOn.empty()) {
      DriverProfile profile;
      profile.entryName = "orvel-dsl";
      ASSERT_EQ(WriteAccessPeer(peers, profile, c.ourPeerOn, "pppoe.so"), "");
    }
    if (!c.usersPeerOn.empty()) std::ofstream(peers / "provider") << "plugin rp-pppoe.so\nnic-" << c.usersPeerOn << "\n";
    PppdDialer dialer(Script(dir.Path(), kKeepsWhatItGot), "pppoe.so", dir.Path(), peers);
    ASSERT_EQ(dialer.CreateEntry(kEntry), 0);
    const fs::path file = dialer.EntryFile();
    EXPECT_EQ(file.filename(), "DSLCheck");
    EXPECT_EQ(file.parent_path().parent_path(), dir.Path());
    EXPECT_EQ(dialer.Dial([](int) {}), dial_error::kNoAnswer);
    EXPECT_EQ(Slurp(dir.Path() / "arguments"), c.call + "file " + file.string());
    EXPECT_EQ(Slurp(dir.Path() / "mode"), "600");
    const std::string text = Slurp(dir.Path() / "entry") + "\n";
    for (const auto& line : anyUser) EXPECT_NE(text.find(line), std::string::npos) << line;
    for (const auto& line : everything) EXPECT_EQ(text.find(line) != std::string::npos, c.call.empty()) << line;
    dialer.DeleteEntry();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file.parent_path()));
  }

  // An entry that cannot be made says why.
  TempDir dir;
  PppdDialer nowhere("/bin/true", "pppoe.so", dir.Path() / "missing");
  EXPECT_EQ(nowhere.CreateEntry(kEntry), ENOENT);
}

TEST(PppdDialerPlumbing, LogLinesGiveTheStatesAndTheExitStatusTheError) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<int> states;
    int error;
  };
  const Case cases[] = {
      {"refused",
       "echo 'PPP session is 3'; echo 'Connect: ppp0 <--> eth0'; echo 'Connect: ppp0 <--> eth0' >&2\n"
       "printf 'sent [PAP AuthReq id=0x1]\\nPAP authentication failed\\n'; exit 19\n",
       {kOpenPort, kPortOpened, kConnectDevice, kDeviceConnected, kAllDevicesConnected, kAuthenticate},
       dial_error::kAuthenticationFailure},
      {"no concentrator", "echo 'Timeout waiting for PADO packets'; exit 8\n", {kOpenPort, kPortOpened, kConnectDevice},
       dial_error::kNoAnswer},
      {"a line without its end", "printf 'PPP session is 1'; exit 16\n",
       {kOpenPort, kPortOpened, kConnectDevice}, dial_error::kRemoteDisconnected},
      {"killed", "kill -KILL $$\n", {kOpenPort, kPortOpened, kConnectDevice}, dial_error::kDisconnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    PppdDialer dialer(Script(dir.Path(), c.body), "pppoe.so", dir.Path());
    ASSERT_EQ(dialer.CreateEntry(kEntry), 0);
    std::vector<int> states;
    EXPECT_EQ(dialer.Dial([&](int s) { states.push_back(s); }), c.error);
    EXPECT_EQ(states, c.states);
  }
}

TEST(PppdDialerPlumbing, AConnectionIsHungUpThroughPppdsPid) {
  TempDir dir;
  // Connected until a signal ends it, as pppd does: exit status 5.
  PppdDialer dialer(Script(dir.Path(), "trap 'exit 5' TERM\necho 'local  IP address 10.64.0.2'\n"
                                       "while :; do sleep 0.05; done\n"),
                    "pppoe.so", dir.Path());
  ASSERT_EQ(dialer.CreateEntry(kEntry), 0);
  int hangUps = 0;
  const int error = dialer.Dial([&](int s) {
    if (s == kConnected) {
      ++hangUps;
      dialer.HangUp();
    }
  });
  EXPECT_EQ(hangUps, 1);
  EXPECT_EQ(error, dial_error::kUserDisconnected);

  // A hang-up asked before the dial began ends that dial at once, and only that one.
  dialer.HangUp();
  EXPECT_EQ(dialer.Dial([](int) {}), dial_error::kUserDisconnected);
  EXPECT_EQ(dialer.Dial([&](int s) {
    if (s == kConnected) {
      ++hangUps;
      dialer.HangUp();
    }
  }),
            dial_error::kUserDisconnected);
  EXPECT_EQ(hangUps, 2) << "the next dial ran";
  PppdDialer missing(dir.Path() / "no-such-pppd", "pppoe.so", dir.Path());
  ASSERT_EQ(missing.CreateEntry(kEntry), 0);
  EXPECT_EQ(missing.Dial([](int) {}), dial_error::kPortNotAvailable) << "pppd that cannot be started";
}

}  // namespace
}  // namespace ratimo::check
