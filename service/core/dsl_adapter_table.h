// The adapters the DSL line check may test, from one dump of the network links.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/netlink/link_description.h"
#include "platform/netlink/link_dump.h"

namespace ratimo {

namespace dsl_flags {
inline constexpr std::uint32_t kEthernetBound = 0x10000;
inline constexpr std::uint32_t kCandidate = 0x20000;
}  // namespace dsl_flags

struct DslAdapterRecord {
  std::string deviceName;   // the interface name
  std::string description;  // alias, else hardware model, else the name
  bool physical = false;    // sits on a bus device
  std::uint32_t flags = 0;  // dsl_flags
  int order = 0;            // 1, 2, ... among the candidates; 0 for the others
};

// Every link in interface index order except loopback ones. A link is Ethernet-bound when it
// is of Ethernet type and up (a link that is down cannot be asked for its medium), and a
// candidate when it is Ethernet-bound and physical or described as a DSL or AVM Netways device.
struct DslAdapterTable {
  std::vector<DslAdapterRecord> records;

  std::vector<const DslAdapterRecord*> Candidates() const;
};

DslAdapterTable BuildDslAdapterTable(std::vector<netlink::LinkInfo> links, const netlink::LinkDescriber& describer);
// An empty table when the dump fails.
DslAdapterTable BuildDslAdapterTable(netlink::ILinkDump& dump, const netlink::LinkDescriber& describer);

}  // namespace ratimo
