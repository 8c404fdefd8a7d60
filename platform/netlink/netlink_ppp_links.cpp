#include "platform/netlink/netlink_ppp_links.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/utsname.h>

#include <cerrno>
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
  // Deletions first: a link deleted after this point is missing from the listing below, and
  // its event waits for the next call.
  std::vector<PppLinkReading> ppp;
  TakeDeletions(ppp);
  std::vector<netlink::LinkInfo> links;
  error = socket_.DumpLinks(links);
  if (error) return std::nullopt;
  for (const auto& link : links) {
    if (link.type != ARPHRD_PPP) continue;
    const bool up = (link.flags & IFF_UP) != 0;
    if (up) seenUp_.insert(link.index);
    ppp.push_back({link.index, link.counters, up, false});
  }
  return ppp;
}

void NetlinkPppLinks::TakeDeletions(std::vector<PppLinkReading>& gone) {
  const int error = events_.ReadEvents([&](const netlink::LinkInfo& link, bool deleted) {
    if (link.type != ARPHRD_PPP) return;
    if (!deleted) {
      if (link.flags & IFF_UP) seenUp_.insert(link.index);
      return;
    }
    gone.push_back({link.index, link.counters, seenUp_.erase(link.index) > 0, true});
  });
  // Events were dropped: which links went up is no longer known.
  if (error == ENOBUFS) seenUp_.clear();
}

}  // namespace ratimo
