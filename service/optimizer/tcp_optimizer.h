// The TCP/IP optimisation for a DSL line: a larger receive window and window scaling. One
// routine for the service, the user interface and setup. The registry values are the state
// (taking effect at the next start of the machine, as the callers tell the user); on Linux a
// sysctl drop-in carries the same intent to the kernel.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "common/hresult.h"
#include "platform/registry/registry.h"

namespace ratimo {

class TcpOptimizer {
 public:
  struct Files {
    // The sysctl drop-in written when optimising and removed when restoring.
    std::filesystem::path dropIn;
    // Where the kernel shows its receive buffer sizes (min, default, max).
    std::filesystem::path kernelRmem = "/proc/sys/net/ipv4/tcp_rmem";
  };
  // The installed places: <root>/etc/sysctl.d/60-ratimo-dsl.conf.
  static Files DefaultFiles();

  TcpOptimizer(Registry& registry, Files files) : registry_(registry), files_(std::move(files)) {}

  // Whether a receive window above 10000 is configured, whoever set it.
  bool IsOptimised();
  // Whether what Optimise(true) writes is in force: a window of at least 32000 and window
  // scaling on. Setup asks this before it offers the optimisation.
  bool AlreadyOptimised();
  // On: writes the optimised values; off: deletes them again. S_FALSE when a value or the
  // drop-in could not be written or removed (IsOptimised then tells what is in force).
  HRESULT Optimise(bool on);

 private:
  std::optional<std::uint32_t> Parameter(const char* name);
  bool WriteDropIn();
  bool RemoveDropIn();

  Registry& registry_;
  Files files_;
};

}  // namespace ratimo
