/*
 * Fills an adapter's address fields from a host-order address and mask, and picks an adapter from
 * a list by exact service name, falling back to the first entry.
 */
#include "engine/adapter_info.h"

#include <cstdio>

namespace ratimo {

void AdapterInfo::SetAddress(std::uint32_t hostOrderAddress, std::uint32_t hostOrderMask) {
  // A zero address leaves every field as it was, the text included.
  if (hostOrderAddress == 0) return;
  address = hostOrderAddress;
  netmask = hostOrderMask ? hostOrderMask : 0xFFFFFF00;
  network = address & netmask;
  const unsigned a = network >> 24, b = (network >> 16) & 0xFF, c = (network >> 8) & 0xFF;
  char text[16];
  if (netmask == 0xFF000000)
    std::snprintf(text, sizeof text, "%u", a);
  else if (netmask == 0xFFFF0000)
    std::snprintf(text, sizeof text, "%u.%u", a, b);
  else
    std::snprintf(text, sizeof text, "%u.%u.%u", a, b, c);
  networkText = text;
}

const AdapterInfo* FindAdapter(const std::vector<AdapterInfo>& list, const std::string& service) {
  for (const auto& adapter : list)
    if (!service.empty() && adapter.serviceName == service) return &adapter;
  return nullptr;
}

const AdapterInfo* PickAdapter(const std::vector<AdapterInfo>& list, const std::string& service) {
  // An empty service never matches in FindAdapter, so it falls through to the first entry.
  if (const AdapterInfo* named = FindAdapter(list, service)) return named;
  return list.empty() ? nullptr : &list.front();
}

}  // namespace ratimo
