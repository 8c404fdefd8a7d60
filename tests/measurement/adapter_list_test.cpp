// Adapter lists and link counters against real links in a private namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/linux/linux_adapter_lister.h"
#include "platform/netlink/netlink_link_stats.h"
#include "platform/netlink/ppp_connections.h"
#include "tests/measurement/netns.h"

namespace ratimo {
namespace {

// The "box" namespace gets three veth links to "peer" and, besides them, a macvlan, a bridge and a
// tun link. lan0 has two addresses and a non-ASCII alias, and loop0 only a loopback-range address.
// Of these, only lan0 and mac0 are set up.
class AdapterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ns_.Add("box").empty());
    ASSERT_FALSE(ns_.Add("peer").empty());
    ASSERT_TRUE(ns_.Veth("box", "lan0", "peer", "p0"));
    ASSERT_TRUE(ns_.Veth("box", "dvb0", "peer", "p1"));
    ASSERT_TRUE(ns_.Veth("box", "loop0", "peer", "p2"));
    // lan0: primary and secondary address; lan0 also carries a macvlan with a /16.
    ASSERT_TRUE(ns_.Run("box",
                        "ip addr add 192.168.7.20/24 dev lan0 && "
                        "ip addr add 192.168.7.21/24 dev lan0 && "
                        "ip link add mac0 link lan0 type macvlan && "
                        "ip addr add 10.1.2.3/16 dev mac0 && "
                        "ip link add br0 type bridge && ip addr add 172.20.0.1/24 dev br0 && "
                        "ip tuntap add mode tun name tun0 && ip addr add 10.9.9.9/24 dev tun0 && "
                        "ip addr add 127.0.0.5/8 dev loop0 && "
                        "ip link set lan0 alias \"Büro-Netz Ä\" && "
                        "ip link set lan0 up && ip link set mac0 up"));
  }

  test::Namespaces ns_;
};

// Linear search by service name; the pointer points into `list` and is valid only while that
// vector lives unchanged.
const AdapterInfo* Find(const std::vector<AdapterInfo>& list, const std::string& name) {
  for (const auto& adapter : list)
    if (adapter.serviceName == name) return &adapter;
  return nullptr;
}

// The LAN list is read inside "box". br0 is listed though it was never set up, so a link need not
// be up to appear.
TEST_F(AdapterListTest, LanListHoldsEthernetLinksWithUsableAddresses) {
  test::InNamespace inside(ns_.Real("box"));
  ASSERT_TRUE(inside.Entered());
  CLinuxAdapterLister lister{std::filesystem::path()};
  const auto lan = lister.LanList();

  const AdapterInfo* lan0 = Find(lan, "lan0");
  ASSERT_NE(lan0, nullptr);
  EXPECT_EQ(lan0->description, "Büro-Netz Ä");
  EXPECT_EQ(lan0->captureDevice, "lan0");
  EXPECT_EQ(lan0->address, 0xC0A80714u);  // the primary, not the secondary 192.168.7.21
  EXPECT_EQ(lan0->netmask, 0xFFFFFF00u);
  // networkText keeps the address octets the mask covers: the /24 gives "192.168.7" and mac0's /16
  // gives "10.1".
  EXPECT_EQ(lan0->networkText, "192.168.7");
  EXPECT_EQ(lan0->ifIndex, 0);

  const AdapterInfo* mac0 = Find(lan, "mac0");
  ASSERT_NE(mac0, nullptr);
  EXPECT_EQ(mac0->description, "mac0");
  EXPECT_EQ(mac0->netmask, 0xFFFF0000u);
  EXPECT_EQ(mac0->networkText, "10.1");

  EXPECT_NE(Find(lan, "br0"), nullptr);   // a bridge is an Ethernet-type link
  EXPECT_EQ(Find(lan, "tun0"), nullptr);  // no Ethernet header
  EXPECT_EQ(Find(lan, "dvb0"), nullptr);  // no address
  EXPECT_EQ(Find(lan, "loop0"), nullptr); // loopback range only
  EXPECT_EQ(Find(lan, "lo"), nullptr);

  // The set-up's choice: exact name, else the first.
  EXPECT_EQ(PickAdapter(lan, "mac0")->serviceName, "mac0");
  // The choice is case-sensitive: "MAC0" misses and, like an empty name, falls back to the first
  // entry.
  EXPECT_EQ(PickAdapter(lan, "MAC0")->serviceName, lan.front().serviceName);
  EXPECT_EQ(PickAdapter(lan, "")->serviceName, lan.front().serviceName);
}

// The DVB list needs no address, so it holds every Ethernet-type link, including dvb0 and loop0.
// Each entry carries its interface index and address 0, and the final loop checks the entries are
// in strictly ascending index order.
TEST_F(AdapterListTest, DvbListHoldsEveryEthernetLinkWithItsIndexAndNoAddress) {
  test::InNamespace inside(ns_.Real("box"));
  ASSERT_TRUE(inside.Entered());
  CLinuxAdapterLister lister{std::filesystem::path()};
  const auto dvb = lister.DvbList();
  for (const char* name : {"lan0", "dvb0", "mac0", "br0", "loop0"}) {
    const AdapterInfo* adapter = Find(dvb, name);
    ASSERT_NE(adapter, nullptr) << name;
    EXPECT_EQ(adapter->address, 0u) << name;
    EXPECT_GT(adapter->ifIndex, 0) << name;
  }
  EXPECT_EQ(Find(dvb, "tun0"), nullptr);
  EXPECT_EQ(Find(dvb, "lo"), nullptr);
  for (std::size_t i = 1; i < dvb.size(); ++i) EXPECT_LT(dvb[i - 1].ifIndex, dvb[i].ifIndex);
}

// Without alias or udev data the description is the link name. A udev file is found by the name
// "n" plus the interface index, and its E:ID_MODEL_FROM_DATABASE line supplies the model; other
// lines in it are passed over.
TEST_F(AdapterListTest, DescriptionFallsBackFromAliasToUdevModelToName) {
  test::InNamespace inside(ns_.Real("box"));
  ASSERT_TRUE(inside.Entered());
  const auto plain = CLinuxAdapterLister{std::filesystem::path()}.DvbList();
  const AdapterInfo* dvb0 = Find(plain, "dvb0");
  const AdapterInfo* lan0 = Find(plain, "lan0");
  ASSERT_TRUE(dvb0 && lan0);
  EXPECT_EQ(dvb0->description, "dvb0");

  const auto udev = std::filesystem::temp_directory_path() / ("meas-udev-" + std::to_string(getpid()));
  std::filesystem::create_directories(udev);
  std::ofstream(udev / ("n" + std::to_string(dvb0->ifIndex)))
      << "I:123\nE:ID_NET_NAME_MAC=enx0\nE:ID_MODEL_FROM_DATABASE=SkyStar USB 2 Receiver\n";
  std::ofstream(udev / ("n" + std::to_string(lan0->ifIndex)))
      << "E:ID_MODEL_FROM_DATABASE=Some Card\n";
  const auto described = CLinuxAdapterLister{udev}.DvbList();
  std::filesystem::remove_all(udev);
  EXPECT_EQ(Find(described, "dvb0")->description, "SkyStar USB 2 Receiver");
  EXPECT_EQ(Find(described, "lan0")->description, "Büro-Netz Ä");  // the alias wins
}

// Three pings with 1000-byte payloads leave dvb0, so more than 3000 bytes are sent. The read must
// match the kernel's counters exactly, and an unknown or negative index gives no value.
TEST_F(AdapterListTest, LinkStatsFollowTheKernelCounters) {
  ASSERT_TRUE(ns_.Run("box", "ip link set dvb0 up && ip addr add 10.50.0.1/24 dev dvb0"));
  ASSERT_TRUE(ns_.Run("peer", "ip link set p1 up && ip addr add 10.50.0.2/24 dev p1"));
  ASSERT_TRUE(ns_.Run("box", "ping -q -c 3 -i 0.2 -s 1000 10.50.0.2 >/dev/null"));
  test::InNamespace inside(ns_.Real("box"));
  ASSERT_TRUE(inside.Entered());
  NetlinkLinkStats stats;
  const auto dvb = CLinuxAdapterLister{std::filesystem::path()}.DvbList();
  const AdapterInfo* dvb0 = Find(dvb, "dvb0");
  ASSERT_NE(dvb0, nullptr);
  const auto read = stats.Read(dvb0->ifIndex);
  const auto kernel = ns_.LinkCounters("box", "dvb0");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rxBytes, kernel.rx);
  EXPECT_EQ(read->txBytes, kernel.tx);
  EXPECT_GT(read->txBytes, 3000u);
  EXPECT_FALSE(stats.Read(999999).has_value());
  EXPECT_FALSE(stats.Read(-1).has_value());
}

// With no PPP link there are no connections or names. Bringing an Ethernet link up and down is no
// dial-up event, so the wait times out. After Stop, a wait with a negative timeout returns Stopped
// instead of blocking.
TEST_F(AdapterListTest, NoPppLinkMeansNoConnection) {
  test::InNamespace inside(ns_.Real("box"));
  ASSERT_TRUE(inside.Entered());
  PppConnections ppp;
  EXPECT_EQ(ppp.CountActive(), 0);
  EXPECT_TRUE(ppp.ActiveEntryNames().empty());
  auto notifier = ppp.Subscribe();
  EXPECT_TRUE(notifier->Registered());
  // Ethernet links coming and going are no dial-up events.
  ASSERT_TRUE(ns_.Run("box", "ip link set loop0 up && ip link set loop0 down"));
  EXPECT_EQ(notifier->Wait(std::chrono::milliseconds(200)), IRasNotifier::Event::Timeout);
  notifier->Stop();
  EXPECT_EQ(notifier->Wait(std::chrono::milliseconds(-1)), IRasNotifier::Event::Stopped);
}

}  // namespace
}  // namespace ratimo
