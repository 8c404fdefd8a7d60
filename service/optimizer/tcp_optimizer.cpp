/*
 * Reads and writes two Tcpip parameter values in the machine's registry in one transaction, and
 * mirrors the switch into a sysctl drop-in file. IsOptimised and AlreadyOptimised only read the
 * registry through Parameter. Optimise sets or deletes both values, then writes or removes the
 * drop-in whichever way the registry step went. The drop-in's receive-buffer line depends on what
 * the kernel reports at that moment.
 */
#include "service/optimizer/tcp_optimizer.h"

#include <fstream>
#include <sstream>

#include "platform/paths.h"
#include "service/files/atomic_file.h"

namespace ratimo {
namespace {

constexpr const char* kTcpipParameters = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";
constexpr std::uint32_t kWindowSize = 32767;
constexpr std::uint32_t kWindowScaling = 1;
// IsOptimised tests strictly above this, so a configured window of exactly 10000 counts as not
// optimised.
constexpr std::uint32_t kOptimisedAbove = 10000;
// AlreadyOptimised accepts any window from here up, so the 32767 that Optimise(true) writes
// qualifies, and so would 32000.
constexpr std::uint32_t kFullWindowFrom = 32000;

}  // namespace

TcpOptimizer::Files TcpOptimizer::DefaultFiles() {
  return {SystemRoot() / "etc/sysctl.d/60-ratimo-dsl.conf"};
}

std::optional<std::uint32_t> TcpOptimizer::Parameter(const char* name) {
  return registry_.GetDword(RegRoot::HKLM, kTcpipParameters, name);
}

bool TcpOptimizer::IsOptimised() {
  auto window = Parameter("TcpWindowSize");
  return window && *window > kOptimisedAbove;
}

bool TcpOptimizer::AlreadyOptimised() {
  auto window = Parameter("TcpWindowSize");
  // Parameter gives an empty optional for a missing value, and comparing that with kWindowScaling
  // is false, so an absent Tcp1323Opts fails the test.
  return window && *window >= kFullWindowFrom && Parameter("Tcp1323Opts") == kWindowScaling;
}

HRESULT TcpOptimizer::Optimise(bool on) {
  RegStatus status = registry_.Transact(RegRoot::HKLM, [&](RegWriter& w) -> RegStatus {
    for (const auto& [name, number] : {std::pair{"TcpWindowSize", kWindowSize}, {"Tcp1323Opts", kWindowScaling}}) {
      RegStatus s = on ? w.SetValue(RegRoot::HKLM, kTcpipParameters, name, RegValue::Dword(number))
                       : w.DeleteValue(RegRoot::HKLM, kTcpipParameters, name);
      // When switching off, a value that is already gone is not an error, so a second switch-off
      // still succeeds; any other status ends the callback with that status.
      if (s != REG_OK && s != REG_NOT_FOUND) return s;
    }
    return REG_OK;
  });
  // The drop-in is handled even when the registry transaction failed, so the two can disagree;
  // Optimise then returns S_FALSE.
  const bool filesDone = on ? WriteDropIn() : RemoveDropIn();
  return status == REG_OK && filesDone ? S_OK : S_FALSE;
}

// Window scaling on; the default receive buffer raised to the window only where the kernel's
// is smaller: Linux's usual default is far above it, and lowering it would slow the line down.
bool TcpOptimizer::WriteDropIn() {
  std::ostringstream text;
  text << "# TCP/IP optimisation for DSL (Orvel Ratimo); removed when it is switched off.\n"
       << "net.ipv4.tcp_window_scaling = 1\n";
  std::ifstream rmem(files_.kernelRmem);
  long min = 0, def = 0, max = 0;
  // Example: the kernel line "4096 131072 6291456" has a default above 32767, so no tcp_rmem line
  // is written; "4096 16384 65536" gives "4096 32767 65536". A missing or short line also writes
  // none.
  if (rmem >> min >> def >> max && def < static_cast<long>(kWindowSize))
    text << "net.ipv4.tcp_rmem = " << min << ' ' << kWindowSize << ' '
         << std::max<long>(max, kWindowSize) << '\n';
  return ReplaceFileAtomically(files_.dropIn, text.str());
}

bool TcpOptimizer::RemoveDropIn() {
  std::error_code ec;
  std::filesystem::remove(files_.dropIn, ec);
  // std::filesystem::remove sets no error code for a file that does not exist, so removing an
  // absent drop-in counts as done.
  return !ec;
}

}  // namespace ratimo
