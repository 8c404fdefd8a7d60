// Dial-up connections on Linux: PPP links. A link that is up is a connection; one that is
// deleted without ever having been up is a failed dial.
#pragma once
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/netlink/rtnl_socket.h"
#include "platform/ras.h"

namespace ratimo {

class PppConnections final : public IRasConnections {
 public:
  explicit PppConnections(std::vector<std::filesystem::path> pidDirs);
  PppConnections();

  int CountActive() override;
  // Named by pppd's link name, else the interface alias, else "RAS"; in interface order.
  std::vector<std::string> ActiveEntryNames() override;
  std::unique_ptr<IRasNotifier> Subscribe() override;

 private:
  std::vector<netlink::LinkInfo> ActiveLinks();

  std::vector<std::filesystem::path> pidDirs_;
  std::mutex mutex_;
  netlink::RtnlSocket socket_;
};

}  // namespace ratimo
