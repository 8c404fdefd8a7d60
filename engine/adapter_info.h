// One entry of an adapter list: what the set-up matches the service string against and what
// the LAN and satellite sources open.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ratimo {

struct AdapterInfo {
  std::string location;
  std::string serviceName;    // the identity the settings store: the interface name
  std::string description;
  std::string captureDevice;  // what the capture source opens; empty with no service name
  std::uint32_t network = 0;
  std::uint32_t netmask = 0xFFFFFF00;
  std::uint32_t address = 0;  // host order, first octet most significant; 0 = none
  std::string networkText;
  std::array<std::uint8_t, 6> hardwareAddress{};
  std::int32_t ifIndex = 0;   // -1 while a source has none open

  // Sets address, netmask (255.255.255.0 for a zero mask), network and its text.
  void SetAddress(std::uint32_t hostOrderAddress, std::uint32_t hostOrderMask);
};

class IAdapterLister {
 public:
  virtual ~IAdapterLister() = default;
  // Ethernet adapters with a usable IPv4 address (LAN mode).
  virtual std::vector<AdapterInfo> LanList() = 0;
  // Every Ethernet adapter, without addresses: the DVB receivers of satellite mode, and the
  // LAN adapters whose address has not come yet.
  virtual std::vector<AdapterInfo> DvbList() = 0;
};

// The adapter whose service name is exactly `service`; null when `service` is empty or
// matches none.
const AdapterInfo* FindAdapter(const std::vector<AdapterInfo>& list, const std::string& service);
// The adapter whose service name is exactly `service`; the first one when `service` is empty
// or matches none; null for an empty list.
const AdapterInfo* PickAdapter(const std::vector<AdapterInfo>& list, const std::string& service);

}  // namespace ratimo
