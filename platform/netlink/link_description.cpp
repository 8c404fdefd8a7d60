#include "platform/netlink/link_description.h"

#include <sys/stat.h>

#include <fstream>
#include <string_view>

namespace ratimo::netlink {
namespace {

// udev describes the links of the first network namespace; in another one the same interface
// index names a different link.
bool InInitialNetNamespace() {
  struct stat own{}, initial{};
  if (stat("/proc/self/ns/net", &own) != 0) return false;
  if (stat("/proc/1/ns/net", &initial) != 0) return true;  // not allowed to look: assume so
  return own.st_ino == initial.st_ino && own.st_dev == initial.st_dev;
}

}  // namespace

LinkDescriber::LinkDescriber() : udevDataDir_(InInitialNetNamespace() ? "/run/udev/data" : "") {}

std::string LinkDescriber::Describe(const LinkInfo& link) const {
  if (!link.alias.empty()) return link.alias;
  if (auto model = UdevModel(udevDataDir_, link.index); !model.empty()) return model;
  return link.name;
}

std::string UdevModel(const std::filesystem::path& udevDataDir, int ifIndex) {
  if (udevDataDir.empty()) return {};
  std::ifstream in(udevDataDir / ("n" + std::to_string(ifIndex)));
  constexpr std::string_view kKey = "E:ID_MODEL_FROM_DATABASE=";
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(kKey)) return line.substr(kKey.size());
  return {};
}

}  // namespace ratimo::netlink
