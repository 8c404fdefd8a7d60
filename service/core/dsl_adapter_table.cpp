/*
 * Turns one netlink link dump into the DSL check's adapter table. Links are sorted by index, and
 * unnamed and loopback links are dropped. Ethernet links that are up are marked, and the physical
 * or DSL-described ones among them are numbered as candidates. Candidates() then returns pointers
 * to those records in table order.
 */
#include "service/core/dsl_adapter_table.h"

#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>

namespace ratimo {
namespace {

// Virtual adapters of DSL modems and of one ISDN/DSL card family name themselves so.
bool DescribedAsDsl(const std::string& description) {
  return description.find("DSL") != std::string::npos || description.find("AVM Netways") != std::string::npos;
}

}  // namespace

// The pointers point into records, so they stay valid only while the table is neither changed nor
// destroyed.
std::vector<const DslAdapterRecord*> DslAdapterTable::Candidates() const {
  std::vector<const DslAdapterRecord*> candidates;
  for (const auto& record : records)
    if (record.flags & dsl_flags::kCandidate) candidates.push_back(&record);
  return candidates;
}

DslAdapterTable BuildDslAdapterTable(std::vector<netlink::LinkInfo> links, const netlink::LinkDescriber& describer) {
  // Sorting the copy makes candidate numbering follow the interface index rather than the dump
  // order.
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  DslAdapterTable table;
  int candidates = 0;
  for (const auto& link : links) {
    if (link.name.empty() || (link.flags & IFF_LOOPBACK) || link.type == ARPHRD_LOOPBACK) continue;
    DslAdapterRecord record;
    record.deviceName = link.name;
    record.description = describer.Describe(link);
    record.physical = !link.parentDevice.empty();
    if (link.type == ARPHRD_ETHER && (link.flags & IFF_UP)) {
      record.flags |= dsl_flags::kEthernetBound;
      if (record.physical || DescribedAsDsl(record.description)) {
        record.flags |= dsl_flags::kCandidate;
        record.order = ++candidates;
      }
    }
    table.records.push_back(std::move(record));
  }
  return table;
}

DslAdapterTable BuildDslAdapterTable(netlink::ILinkDump& dump, const netlink::LinkDescriber& describer) {
  std::vector<netlink::LinkInfo> links;
  // Any nonzero dump result gives an empty table, which has no candidates.
  if (dump.Dump(links) != 0) return {};
  return BuildDslAdapterTable(std::move(links), describer);
}

}  // namespace ratimo
