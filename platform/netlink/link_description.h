// The text an adapter list shows for a link: its alias, else udev's hardware model, else its
// name.
#pragma once
#include <filesystem>
#include <string>

#include "platform/netlink/rtnl_messages.h"

namespace ratimo::netlink {

class LinkDescriber {
 public:
  // Hardware models from udev's database, when this process sees the links udev describes.
  LinkDescriber();
  // `udevDataDir`: where udev keeps n<ifindex> files; empty for no hardware models.
  explicit LinkDescriber(std::filesystem::path udevDataDir) : udevDataDir_(std::move(udevDataDir)) {}

  std::string Describe(const LinkInfo& link) const;

 private:
  std::filesystem::path udevDataDir_;
};

// udev's ID_MODEL_FROM_DATABASE of interface `ifIndex`, or "".
std::string UdevModel(const std::filesystem::path& udevDataDir, int ifIndex);

}  // namespace ratimo::netlink
