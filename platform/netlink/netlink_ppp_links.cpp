#include "platform/netlink/netlink_ppp_links.h"

#include <net/if_arp.h>
#include <sys/utsname.h>

#include <fstream>
#include <string>

namespace ratimo {
namespace {

// A module list (modules.dep or modules.builtin) naming ppp_generic.
bool ListsPppGeneric(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.find("/ppp_generic.ko") != std::string::npos) return true;
  return false;
}

}  // namespace

bool NetlinkPppLinks::Supported() {
  std::error_code ignored;
  if (std::filesystem::exists(root_ / "dev/ppp", ignored) ||
      std::filesystem::exists(root_ / "sys/module/ppp_generic", ignored))
    return true;
  utsname system{};
  if (uname(&system) != 0) return false;
  const auto modules = root_ / "lib/modules" / system.release;
  return ListsPppGeneric(modules / "modules.dep") || ListsPppGeneric(modules / "modules.builtin");
}

std::optional<std::vector<PppLinkReading>> NetlinkPppLinks::ReadLinks(int& error) {
  std::lock_guard lock(mutex_);
  std::vector<netlink::LinkInfo> links;
  error = socket_.DumpLinks(links);
  if (error) return std::nullopt;
  std::vector<PppLinkReading> ppp;
  for (const auto& link : links)
    if (link.type == ARPHRD_PPP) ppp.push_back({link.index, link.counters});
  return ppp;
}

}  // namespace ratimo
