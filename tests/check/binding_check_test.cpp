// Step 3b on fixture peer folders: which pppd peers bind PPPoE to which interface, the verdict
// for the adapter that answered the access test, and the repair that writes a peer of ours.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "check/core/binding_check.h"
#include "tests/check/adapter_rows.h"
#include "tests/registry/temp_dir.h"

namespace ratimo::check {
namespace {

namespace fs = std::filesystem;

// Write creates the parent folders first, so a peer can go straight into a fresh temporary folder.
// An existing file is overwritten.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Read returns the whole file, or an empty string when the file cannot be opened.
std::string Read(const fs::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// eth0 answered the access test, eth1 is another active Ethernet card, wlan0 is down.
AdapterTable Adapters() {
  // Only eth0 is marked as passed, so it is the single adapter the verdicts and RepairTarget can
  // point to.
  AdapterTable table;
  constexpr auto kActive = adapter_flags::kEthernet | adapter_flags::kUsable;
  table.rows = {test::Row("eth0", "Orvel DSL Adapter", kActive), test::Row("eth1", "eth1", kActive),
                test::Row("wlan0", "wlan0", 0)};
  table.rows[0].passed = true;
  return table;
}

// These names are the only ones ReadPeerBindings is given to recognise as interfaces in peer
// files.
const std::vector<std::string> kInterfaces{"eth0", "eth1", "wlan0"};

// A peer counts as PPPoE through a PPPoE plugin line or a pppoe pty helper. Its interface can come
// from a bare name line, a nic- prefix or the helper's -I option. Commented lines, other plugins,
// serial modems, backup files ending in ~ and hidden files give no entry.
TEST(PeerBindings, ThePluginOrThePppoeHelperMakeAPeerAPppoePeer) {
  TempDir dir;
  const fs::path peers = dir.Path() / "peers";
  Write(peers / "bare", "plugin rp-pppoe.so\neth1\nuser \"someone\"\n");
  Write(peers / "nic", "# our line\nplugin /usr/lib/pppd/2.4.9/pppoe.so nic-eth0 persist\n");
  Write(peers / "helper", "pty \"/usr/sbin/pppoe -I wlan0 -T 80 -m 1452\"\nnoauth\n");
  Write(peers / "nointerface", "plugin pppoe.so\n");
  Write(peers / "commented", "# plugin pppoe.so\n# nic-eth0\n/dev/ttyS0 115200\n");
  Write(peers / "modem", "/dev/ttyUSB0\nconnect \"chat -f /etc/chatscripts/provider\"\n");
  Write(peers / "other-plugin", "plugin pppol2tp.so\neth0\n");
  Write(peers / "bare~", "plugin pppoe.so\neth0\n");
  Write(peers / ".hidden", "plugin pppoe.so\neth0\n");
  // The expected list is sorted by file name. A PPPoE plugin line without an interface still gives
  // a binding, with an empty interface.
  const std::vector<PeerBinding> expected{{"bare", "eth1"}, {"helper", "wlan0"}, {"nic", "eth0"}, {"nointerface", ""}};
  EXPECT_EQ(ReadPeerBindings(peers, kInterfaces), expected);
  EXPECT_TRUE(ReadPeerBindings(dir.Path() / "missing", kInterfaces).empty());
}

// From the cases: result 0 means the protocol is bound to the tested adapter, 1 means only to
// another active card, and 2 means to no active card. Repair is expected whenever the result is
// not 0.
TEST(BindingCheck, TheVerdictFollowsWhereTheProtocolIsBound) {
  const DriverProfile& profile = *FindDriverProfile(1);
  const std::string bound0 = "Aktive Bindung von \"Orvel PPPoE Protokoll\" an \"Orvel DSL Adapter\".";
  const std::string bound1 = "Aktive Bindung von \"Orvel PPPoE Protokoll\" an \"eth1\".";
  const std::string passedText = "Das \"Orvel PPPoE Protokoll\" ist an eine aktive Ethernet-Netzwerkkarte gebunden, "
                                 "welche den PPP over Ethernet Test bestanden hat!";
  const std::string otherText = "Das \"Orvel PPPoE Protokoll\" ist an eine aktive Ethernet-Netzwerkkarte gebunden, "
                                "welche aber nicht den PPP over Ethernet Test bestanden hat! Dagegen existiert eine "
                                "Ethernet Netzwerkkarte, die den Test bestanden hat, aber nicht an das Protokoll "
                                "gebunden ist!";
  const std::string unboundText = "Das \"Orvel PPPoE Protokoll\" ist an keine aktive Ethernet-Netzwerkkarte gebunden!";
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> peers;  // file, text
    int result;
    std::vector<std::string> bindings;
    std::string text;
    bool repair;
  };
  // In the two-peer case one binding on eth0 is enough for 0, and the binding lines follow peer
  // order a, b. A binding to the down wlan0 is listed as deactivated and counts as none.
  const Case cases[] = {
      {"no peer", {}, 2, {}, unboundText, true},
      {"one on the tested interface", {{"dsl", "plugin pppoe.so\nnic-eth0\n"}}, 0, {bound0}, passedText, false},
      {"one on another", {{"dsl", "plugin pppoe.so\nnic-eth1\n"}}, 1, {bound1}, otherText, true},
      {"two", {{"a", "plugin pppoe.so\nnic-eth1\n"}, {"b", "plugin rp-pppoe.so\neth0\n"}}, 0, {bound1, bound0},
       passedText, false},
      {"one on an interface that is down",
       {{"dsl", "plugin pppoe.so\nnic-wlan0\n"}},
       2,
       {"Deaktivierte Bindung von \"Orvel PPPoE Protokoll\" an \"wlan0\"."},
       unboundText,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [file, text] : c.peers) Write(dir.Path() / file, text);
    AdapterTable adapters = Adapters();
    // wlan0's bound flag is set before each call, and the last check expects CheckBindings to
    // clear it, so bound flags are worked out anew on every call.
    adapters.rows[2].bound = true;  // left from an earlier pass
    const auto r = CheckBindings(adapters, profile, true, ReadPeerBindings(dir.Path(), kInterfaces));
    EXPECT_EQ(r.result, c.result);
    std::vector<std::string> lines;
    for (const auto& line : r.bindings) lines.push_back(line.text);
    EXPECT_EQ(lines, c.bindings);
    // The first finding carries the verdict's kind and the second its sentence. resultLine is
    // expected to repeat that sentence with the verdict's kind.
    ASSERT_EQ(r.evaluation.size(), 2u);
    EXPECT_EQ(r.evaluation[1].text, c.text);
    EXPECT_EQ(r.resultLine.text, c.text);
    EXPECT_EQ(r.resultLine.kind, r.evaluation[0].kind);
    EXPECT_EQ(r.OfferRepair(), c.repair);
    EXPECT_FALSE(adapters.rows[2].bound);
  }
}

TEST(BindingCheck, VerdictsAndTheUninstalledProtocol) {
  AdapterTable adapters = Adapters();
  // Only the row the binding names is marked bound; eth1 stays unbound.
  const auto passed = CheckBindings(adapters, *FindDriverProfile(2), true, {{"p", "eth0"}});
  EXPECT_EQ(passed.evaluation[0], (Finding{LogKind::Ok, "", "Test erfolgreich."}));
  EXPECT_TRUE(adapters.rows[0].bound);
  EXPECT_FALSE(adapters.rows[1].bound);
  const auto other = CheckBindings(adapters, *FindDriverProfile(2), true, {{"p", "eth1"}});
  EXPECT_EQ(other.evaluation[0], (Finding{LogKind::Warning, "", "Mögliches Problem!"}));

  // With the protocol not installed the verdict is an error even without bindings, and no repair
  // is offered, since nothing can be bound.
  const auto missing = CheckBindings(adapters, *FindDriverProfile(2), false, {});
  EXPECT_EQ(missing.evaluation[0], (Finding{LogKind::Error, "", "Test nicht erfolgreich!"}));
  EXPECT_EQ(missing.resultLine.text, "Das \"Orvel Business PPPoE Protokoll\" ist nicht installiert!");
  EXPECT_FALSE(missing.OfferRepair()) << "nothing to bind without the protocol";
  EXPECT_EQ(missing.help,
            "Es muss eine Bindung zwischen dem Protokoll \"Orvel Business PPPoE Protokoll\" und der für den Orvel - "
            "Zugang verwendeten Netzwerkkarte existieren, sonst ist kein Zugang über den \"Orvel Business PPPoE "
            "Adapter\" bzw. DFÜ-Netzwerk möglich.");

  // Without an adapter that passed, the sentence about one is left out, and nothing is offered.
  adapters.rows[0].passed = false;
  // Once no row has passed, a binding to eth1 still gives result 1, but without the sentence about
  // a passing card. RepairTarget then has no row to name.
  const auto none = CheckBindings(adapters, *FindDriverProfile(1), true, {{"p", "eth1"}});
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.evaluation[1].text.find("Dagegen"), std::string::npos);
  EXPECT_FALSE(none.OfferRepair());
  EXPECT_EQ(RepairTarget(adapters), nullptr);
}

TEST(BindingRepair, WritesAPeerOfOursAndNeverTouchesTheUsers) {
  TempDir dir;
  const fs::path peers = dir.Path() / "peers";
  const DriverProfile& profile = *FindDriverProfile(1);
  AdapterTable adapters = Adapters();
  ASSERT_NE(RepairTarget(adapters), nullptr);
  EXPECT_EQ(RepairTarget(adapters)->serviceName, "eth0");

  // WriteAccessPeer returns an empty string on success and a reason otherwise. Writing a second
  // time replaces our own peer, so a single "orvel" binding on eth0 remains.
  ASSERT_EQ(WriteAccessPeer(peers, profile, "eth1", "pppoe.so"), "");
  ASSERT_EQ(WriteAccessPeer(peers, profile, "eth0", "pppoe.so"), "") << "ours is replaced";
  EXPECT_EQ(ReadPeerBindings(peers, kInterfaces), (std::vector<PeerBinding>{{"orvel", "eth0"}}));
  const auto after = CheckBindings(adapters, profile, true, ReadPeerBindings(peers, kInterfaces));
  EXPECT_EQ(after.result, 0);

  // A peer of the user's under our name stays as it is.
  const std::string users = "plugin pppoe.so\nnic-eth1\nuser \"me@provider\"\n";
  // A file the user placed under the business profile's peer name is refused with a reason and
  // keeps its bytes.
  Write(peers / "orvel-business", users);
  const std::string refused = WriteAccessPeer(peers, *FindDriverProfile(2), "eth0", "pppoe.so");
  EXPECT_NE(refused.find("stammt nicht vom Orvel Installations- und Funktionstest"), std::string::npos) << refused;
  EXPECT_EQ(Read(peers / "orvel-business"), users);

  // A folder we may not write: a clear reason, nothing left behind.
  if (::geteuid() != 0) {
    ::chmod(peers.c_str(), 0500);
    // The write-protected folder is tried only when not running as root, because root would pass
    // the permission check. Mode 0700 is restored afterwards so the temporary folder can be
    // removed.
    EXPECT_NE(WriteAccessPeer(peers, *FindDriverProfile(3), "eth0", "pppoe.so").find("lässt sich nicht schreiben"),
              std::string::npos);
    ::chmod(peers.c_str(), 0700);
  }
  // A regular file where the peer folder should be must give a reason and stay as it was.
  const fs::path blocked = dir.Path() / "file-not-folder";
  Write(blocked, "x");
  EXPECT_NE(WriteAccessPeer(blocked, profile, "eth0", "pppoe.so"), "");
  EXPECT_EQ(Read(blocked), "x");
}

// PppPaths points every lookup into the temporary folder. The search path holds an empty element
// between bin and sbin.
TEST(PppoeSupport, PppdThePluginAndTheKernelAreFoundInTheirTrees) {
  TempDir dir;
  PppPaths paths;
  paths.plugins = dir.Path() / "lib/pppd";
  paths.proc = dir.Path() / "proc";
  paths.modules = dir.Path() / "modules";
  paths.searchPath = (dir.Path() / "bin").string() + "::" + (dir.Path() / "sbin").string();
  // With none of the trees present, neither a dialer nor kernel PPPoE is reported.
  auto found = FindPppoeSupport(paths);
  EXPECT_FALSE(found.Dialer());
  EXPECT_FALSE(found.Protocol());

  Write(dir.Path() / "sbin/pppd", "#!/bin/sh\n");
  fs::permissions(dir.Path() / "sbin/pppd", fs::perms::owner_all);
  Write(dir.Path() / "bin/pppd", "not executable\n");
  Write(paths.plugins / "2.4.9/rp-pppoe.so", "");
  // bin/pppd comes first on the search path but is not executable, so sbin/pppd is expected. The
  // plugin is reported by file name only, whichever version folder it is found in.
  found = FindPppoeSupport(paths);
  EXPECT_EQ(found.pppd, dir.Path() / "sbin/pppd");
  EXPECT_EQ(found.plugin, "rp-pppoe.so");
  EXPECT_TRUE(found.Dialer());
  EXPECT_FALSE(found.Protocol()) << "no PPPoE in the kernel";

  // Any one of three signs is expected to show kernel PPPoE: the proc entry, a compressed module
  // file, or pppoe.ko listed in modules.builtin. Each pass removes the other two trees first.
  const std::pair<fs::path, std::string> kernels[] = {
      {paths.proc / "net/pppoe", ""},
      {paths.modules / "kernel/drivers/net/ppp/pppoe.ko.xz", ""},
      {paths.modules / "modules.builtin", "kernel/drivers/net/ppp/ppp_generic.ko\nkernel/drivers/net/ppp/pppoe.ko\n"},
  };
  for (const auto& [file, text] : kernels) {
    SCOPED_TRACE(file.string());
    fs::remove_all(paths.proc);
    fs::remove_all(paths.modules);
    Write(file, text);
    EXPECT_TRUE(FindPppoeSupport(paths).Protocol());
  }
  // Once a pppoe.so exists in a second version folder, the test expects that name to be reported
  // instead of rp-pppoe.so.
  Write(paths.plugins / "2.5.0/pppoe.so", "");
  EXPECT_EQ(FindPppoeSupport(paths).plugin, "pppoe.so");
}

}  // namespace
}  // namespace ratimo::check
