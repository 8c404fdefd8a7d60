// Step 1 on scripted link dumps: which adapters are usable, virtual or dial-up devices, and
// the code the step ends with.
#include <gtest/gtest.h>
#include <net/if.h>
#include <net/if_arp.h>

#include "check/core/adapter_check.h"
#include "tests/check/recording_report.h"

namespace ratimo::check {
namespace {

// Link fills only the LinkInfo fields step 1 reads. The expectations below show that the parent
// device decides a lot: an up Ethernet link with a parent is usable. One without a parent counts
// as virtual, unless its alias names a DSL device.
netlink::LinkInfo Link(int index, const char* name, unsigned type, unsigned flags, const char* alias = "",
                       const char* parent = "") {
  netlink::LinkInfo link;
  link.index = index;
  link.name = name;
  link.type = type;
  link.flags = flags;
  link.alias = alias;
  link.parentDevice = parent;
  return link;
}

// Each fixture meets one expected row in the first test: loopback gives no row, the down card
// gives a row with no flags, the PPP link with a parent is a dial-up adapter, and the PPP link
// without one gives flags 0.
const netlink::LinkInfo kLoopback = Link(1, "lo", ARPHRD_LOOPBACK, IFF_UP | IFF_LOOPBACK);
const netlink::LinkInfo kCard = Link(2, "enp3s0", ARPHRD_ETHER, IFF_UP, "", "0000:03:00.0");
const netlink::LinkInfo kBridge = Link(3, "br0", ARPHRD_ETHER, IFF_UP);
const netlink::LinkInfo kDslModem = Link(4, "usb0", ARPHRD_ETHER, IFF_UP, "Orvel DSL Modem");
const netlink::LinkInfo kDownCard = Link(5, "enp4s0", ARPHRD_ETHER, 0, "", "0000:04:00.0");
const netlink::LinkInfo kWanModem = Link(6, "ppp9", ARPHRD_PPP, IFF_UP, "", "0000:05:00.0");
const netlink::LinkInfo kPlainPpp = Link(7, "ppp0", ARPHRD_PPP, IFF_UP);

// Run keeps the step's result next to the recorded report, so one call lets a test check both the
// table and the printed lines.
struct Run {
  AdapterCheckResult result;
  test::RecordingReport report;
};

// The system text here is what the second test expects on the third report line. The other two
// fields stay at 0 and empty.
Run Check(std::vector<netlink::LinkInfo> links, StartOptions options = {}) {
  Run run;
  const netlink::LinkDescriber describer{std::filesystem::path()};
  run.result = RunAdapterCheck({std::move(links), "Linux 6.1.0, Debian GNU/Linux 12 (bookworm)", 0, {}}, describer,
                               options, run.report);
  return run;
}

TEST(AdapterCheck, ClassifiesEveryLinkAndPassesWithAUsableOne) {
  // Seven links go in and six rows are expected, so the rows keep the input order with the
  // loopback link taken out.
  auto run = Check({kLoopback, kCard, kBridge, kDslModem, kDownCard, kWanModem, kPlainPpp});
  const auto& rows = run.result.table.rows;
  ASSERT_EQ(rows.size(), 6u);  // all but loopback
  EXPECT_EQ(rows[0].flags, adapter_flags::kEthernet | adapter_flags::kUsable);
  EXPECT_EQ(rows[1].flags, adapter_flags::kEthernet | adapter_flags::kVirtual);
  EXPECT_EQ(rows[2].flags, adapter_flags::kEthernet | adapter_flags::kUsable);  // named as a DSL device
  EXPECT_EQ(rows[2].displayName, "Orvel DSL Modem");
  // The down card keeps a row but gets no flags and list number 0, so it is in the table without
  // being offered.
  EXPECT_EQ(rows[3].flags, 0u);  // down: not listed
  EXPECT_EQ(rows[3].listNumber, 0);
  EXPECT_EQ(rows[4].flags, adapter_flags::kDialUp);
  EXPECT_EQ(rows[5].flags, 0u);  // a dial-up link of this PC's own pppd is no adapter
  // List numbers count only listed rows: enp3s0 1, br0 2, usb0 3, ppp9 4. So ppp9 is ID=4, even
  // though the down card also sits before it in the table.
  EXPECT_EQ(rows[4].listNumber, 4);
  EXPECT_EQ(ListText(rows[0]), "ID=1: \"enp3s0\" (betriebsbereit)");
  EXPECT_EQ(ListText(rows[1]), "ID=2: \"br0\" (virtueller Netzwerkadapter!)");
  EXPECT_EQ(ListText(rows[4]), "ID=4: \"ppp9\" (betriebsbereit)");
  EXPECT_TRUE(run.result.passed);
  // enp3s0 and usb0 are both usable, so nothing is preselected. The next test, with one usable
  // card, expects that card selected.
  EXPECT_FALSE(rows[0].selected) << "two usable adapters: the user chooses";
  EXPECT_TRUE(run.report.error.Empty());
  EXPECT_EQ(run.report.lines.back(), "K1001 OK: Es wurde mindestens ein aktiver Netzwerkadapter gefunden.");
  // A virtual adapter does not fail the step; it only adds this info line, double space included.
  EXPECT_NE(std::find(run.report.lines.begin(), run.report.lines.end(),
                      "I: virtueller Netzwerkadapter  \"br0\" des Typs \"Ethernet (802.3)\" ist aktiv"),
            run.report.lines.end());
}

TEST(AdapterCheck, TheRunStartsWithItsHeaderAndTheSystem) {
  auto run = Check({kCard});
  ASSERT_GE(run.report.lines.size(), 3u);
  EXPECT_EQ(run.report.lines[0].rfind("H: Orvel Installations- und Funktionstest vom ", 0), 0u);
  EXPECT_EQ(run.report.lines[1], "H: Prüfe Betriebssystem...");
  EXPECT_EQ(run.report.lines[2], "I: Betriebssystem: Linux 6.1.0, Debian GNU/Linux 12 (bookworm)");
  EXPECT_TRUE(run.result.table.rows[0].selected) << "the one usable adapter is chosen";
}

// An empty code means no error code is recorded. The last two cases show that setup mode turns a
// machine with only a dial-up adapter from passed to failed without setting a code.
TEST(AdapterCheck, NoUsableAdapterEndsWithItsCode) {
  struct Case {
    std::vector<netlink::LinkInfo> links;
    bool setup;
    bool passed;
    const char* code;
  };
  const Case cases[] = {
      {{kLoopback}, false, false, "K1000"},
      {{kLoopback, kDownCard}, false, false, "K1000"},
      {{kBridge}, false, false, "K1010"},
      {{kWanModem}, false, true, ""},
      {{kWanModem}, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    StartOptions options;
    options.setupMode = c.setup;
    auto run = Check(c.links, options);
    EXPECT_EQ(run.result.passed, c.passed);
    EXPECT_EQ(run.report.error.Code(), c.code);
    // Only when a code is expected must the error text begin with the local configuration
    // sentence.
    if (*c.code) {
      EXPECT_EQ(run.report.error.Text().rfind("Lokaler Fehler in der PC-Konfiguration.\nEs wurde", 0), 0u);
    }
  }
}

TEST(AdapterCheck, MoreThanThirtyLinksAreCutToThirty) {
  std::vector<netlink::LinkInfo> links;
  // Forty up Ethernet links, each with a non-empty parent, so every one would be usable. The table
  // is still expected to stop at kMaxAdapters rows.
  for (int i = 0; i < 40; ++i) links.push_back(Link(10 + i, ("eth" + std::to_string(i)).c_str(), ARPHRD_ETHER, IFF_UP, "", "x"));
  EXPECT_EQ(Check(links).result.table.rows.size(), kMaxAdapters);
}

}  // namespace
}  // namespace ratimo::check
