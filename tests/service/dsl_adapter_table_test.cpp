// The DSL line check's adapter table from scripted link lists, and the parent device it reads
// from the link messages.
#include <gtest/gtest.h>
#include <linux/if_link.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/core/dsl_adapter_table.h"

namespace ratimo {
namespace {

using netlink::LinkInfo;

// Defaults describe a virtual link that is up: no alias, no parent device, and flags IFF_UP only.
LinkInfo Link(int index, std::string name, unsigned type, std::string alias = {}, std::string parent = {},
              unsigned flags = IFF_UP) {
  LinkInfo link;
  link.index = index;
  link.name = std::move(name);
  link.type = type;
  link.flags = flags;
  link.alias = std::move(alias);
  link.parentDevice = std::move(parent);
  return link;
}

// Keeps the table's candidate order, so the comparisons also check order.
std::vector<std::string> CandidateNames(const DslAdapterTable& table) {
  std::vector<std::string> names;
  for (const auto* record : table.Candidates()) names.push_back(record->deviceName);
  return names;
}

TEST(DslAdapterTable, CandidatesAreUpEthernetLinksThatArePhysicalOrNamedForDsl) {
  const netlink::LinkDescriber noUdev{std::filesystem::path()};
  const struct {
    const char* what;
    std::vector<LinkInfo> links;
    std::vector<std::string> candidates;
  } cases[] = {
      {"physical Ethernet", {Link(2, "enp0s31f6", ARPHRD_ETHER, "", "0000:00:1f.6")}, {"enp0s31f6"}},
      {"Wi-Fi reports Ethernet too: both, in index order",
       {Link(3, "wlp2s0", ARPHRD_ETHER, "", "0000:02:00.0"), Link(2, "enp0s31f6", ARPHRD_ETHER, "", "0000:00:1f.6")},
       {"enp0s31f6", "wlp2s0"}},
      {"virtual, described as DSL", {Link(4, "veth0", ARPHRD_ETHER, "DSL-Modem")}, {"veth0"}},
      {"virtual, described as AVM Netways", {Link(4, "nw0", ARPHRD_ETHER, "AVM Netways ISDN")}, {"nw0"}},
      {"virtual, other description", {Link(4, "veth0", ARPHRD_ETHER, "Büro"), Link(5, "br0", ARPHRD_ETHER)}, {}},
      {"the description test is case-sensitive", {Link(4, "veth0", ARPHRD_ETHER, "dsl modem")}, {}},
      {"physical but down", {Link(2, "enp0s31f6", ARPHRD_ETHER, "", "0000:00:1f.6", 0)}, {}},
      {"not Ethernet",
       {Link(1, "lo", ARPHRD_LOOPBACK, "DSL", "", IFF_UP | IFF_LOOPBACK), Link(6, "ppp0", ARPHRD_PPP, "DSL"),
        Link(7, "tun0", ARPHRD_NONE, "DSL"), Link(8, "wwan0", ARPHRD_RAWIP, "", "1-1:1.0")},
       {}},
  };
  // Each case builds its own table from its links alone. The Wi-Fi case passes index 3 before 2
  // and expects them back sorted by index.
  for (const auto& c : cases)
    EXPECT_EQ(CandidateNames(BuildDslAdapterTable(c.links, noUdev)), c.candidates) << c.what;
}

// Input comes in index order 9, 1, 6, 5, 2. The records come out sorted by index, with loopback
// left out. An empty alias makes the description the device name. Candidates are numbered 1, 2, …
// in index order, and every other record has order 0. Every Ethernet link is marked
// kEthernetBound.
TEST(DslAdapterTable, RecordsCarryDescriptionFlagsAndOrderLoopbackIsLeftOut) {
  const auto table = BuildDslAdapterTable(
      std::vector<LinkInfo>{Link(9, "veth1", ARPHRD_ETHER, "DSL-Modem"), Link(1, "lo", ARPHRD_LOOPBACK, "", "",
                                                                              IFF_UP | IFF_LOOPBACK),
                            Link(6, "ppp0", ARPHRD_PPP), Link(5, "veth0", ARPHRD_ETHER),
                            Link(2, "eth0", ARPHRD_ETHER, "", "0000:00:19.0")},
      netlink::LinkDescriber{std::filesystem::path()});
  ASSERT_EQ(table.records.size(), 4u);
  const struct {
    const char* name;
    const char* description;
    bool physical;
    std::uint32_t flags;
    int order;
  } expected[] = {
      {"eth0", "eth0", true, dsl_flags::kEthernetBound | dsl_flags::kCandidate, 1},
      {"veth0", "veth0", false, dsl_flags::kEthernetBound, 0},
      {"ppp0", "ppp0", false, 0, 0},
      {"veth1", "DSL-Modem", false, dsl_flags::kEthernetBound | dsl_flags::kCandidate, 2},
  };
  for (std::size_t i = 0; i < table.records.size(); ++i) {
    const auto& record = table.records[i];
    EXPECT_EQ(record.deviceName, expected[i].name);
    EXPECT_EQ(record.description, expected[i].description) << record.deviceName;
    EXPECT_EQ(record.physical, expected[i].physical) << record.deviceName;
    EXPECT_EQ(record.flags, expected[i].flags) << record.deviceName;
    EXPECT_EQ(record.order, expected[i].order) << record.deviceName;
  }
}

// An RTM_NEWLINK message with the given text attributes.
std::vector<std::uint8_t> LinkMessage(const std::vector<std::pair<unsigned short, std::string>>& attributes) {
  // The buffer starts as header plus ifinfomsg. The header is filled in last, once the total
  // length is known.
  std::vector<std::uint8_t> bytes(NLMSG_LENGTH(sizeof(ifinfomsg)));
  ifinfomsg info{};
  info.ifi_index = 3;
  info.ifi_type = ARPHRD_ETHER;
  std::memcpy(bytes.data() + NLMSG_HDRLEN, &info, sizeof info);
  for (const auto& [type, text] : attributes) {
    // Each attribute must begin at an aligned offset.
    bytes.resize(NLMSG_ALIGN(bytes.size()));
    // The length covers the attribute header, the text and its NUL. For "0000:00:19.0" that is 4 +
    // 13 = 17, padded by RTA_ALIGN to 20.
    rtattr attribute{static_cast<unsigned short>(RTA_LENGTH(text.size() + 1)), type};
    const std::size_t at = bytes.size();
    bytes.resize(at + RTA_ALIGN(attribute.rta_len));
    std::memcpy(bytes.data() + at, &attribute, sizeof attribute);
    std::memcpy(bytes.data() + at + RTA_LENGTH(0), text.c_str(), text.size() + 1);
  }
  // The message length is the whole buffer, padding included.
  nlmsghdr header{static_cast<std::uint32_t>(bytes.size()), RTM_NEWLINK, 0, 0, 0};
  std::memcpy(bytes.data(), &header, sizeof header);
  return bytes;
}

TEST(DslAdapterTable, LinkMessageNamesTheParentDevice) {
  const struct {
    std::vector<std::pair<unsigned short, std::string>> attributes;
    const char* parent;
  } cases[] = {
      {{{IFLA_IFNAME, "enp0s25"}, {IFLA_PARENT_DEV_NAME, "0000:00:19.0"}, {IFLA_PARENT_DEV_BUS_NAME, "pci"}},
       "0000:00:19.0"},
      {{{IFLA_IFNAME, "veth0"}, {IFLA_IFALIAS, "DSL-Modem"}}, ""},
  };
  for (const auto& c : cases) {
    const auto bytes = LinkMessage(c.attributes);
    // The second case has no IFLA_PARENT_DEV_NAME, so the parent device must come out empty.
    const auto link = netlink::ParseLink(reinterpret_cast<const nlmsghdr*>(bytes.data()), bytes.size());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->parentDevice, c.parent) << link->name;
  }
}

}  // namespace
}  // namespace ratimo
