/*
 * Assembles the Linux engine host as one object owning the clock, PPP connection list, adapter
 * lister, link statistics, PPP links, capture driver and volume log. It hands each of them out by
 * reference through the IEngineHost accessors. MakeMachineHost wraps it for the engine, and the
 * event loop it is given is only borrowed.
 */
#include "engine/machine_host.h"

#include "common/registry_keys.h"
#include "engine/linux/dialup_counters.h"
#include "engine/linux/lan_capture_source.h"
#include "engine/linux/linux_adapter_lister.h"
#include "engine/volumelog/volume_log_store.h"
#include "platform/capture/packet_capture.h"
#include "platform/clock.h"
#include "platform/netlink/netlink_link_stats.h"
#include "platform/netlink/netlink_ppp_links.h"
#include "platform/netlink/ppp_connections.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"

namespace ratimo {
namespace {

class MachineHost final : public IEngineHost {
 public:
  // log_ is built from clock_, which is declared earlier and so constructed first; the member
  // order must keep that.
  explicit MachineHost(IEventLoop& loop) : loop_(loop), log_(clock_) {}

  const IClock& Clock() override { return clock_; }
  IEventLoop& Loop() override { return loop_; }
  IRasConnections& Ras() override { return ras_; }
  IAdapterLister& Adapters() override { return adapters_; }
  ILinkStats& LinkStats() override { return linkStats_; }
  IVolumeLog& VolumeLog() override { return log_; }
  DialupSetup SetUpDialupCounters() override { return SetUpLinuxDialupCounters(pppLinks_, clock_); }
  std::unique_ptr<CCaptureSource> NewCaptureSource() override {
    return std::make_unique<CLanCaptureSource>(captureDriver_, clock_);
  }
  // The data folder is the machine state directory plus a fixed subfolder; this only names the
  // path and does not create it.
  std::filesystem::path DataFolder() override { return MachineStateDir() / "Orvel Ratimo"; }
  // An earlier version kept its data file in its program folder, named by "AppPath".
  std::optional<std::filesystem::path> OldAppFolder() override {
    auto registry = Registry::OpenDefault();
    auto value = registry->GetValue(RegRoot::HKLM, keys::kMain, "AppPath");
    auto path = value ? value->AsString() : std::nullopt;
    // A missing value, a value with no string form, or an empty string all mean there is no old
    // folder.
    if (!path || path->empty()) return std::nullopt;
    return std::filesystem::path(*path);
  }

 private:
  IEventLoop& loop_;
  SystemClock clock_;
  PppConnections ras_;
  CLinuxAdapterLister adapters_;
  NetlinkLinkStats linkStats_;
  NetlinkPppLinks pppLinks_;
  PacketCaptureDriver captureDriver_;
  CVolumeLog log_;
};

}  // namespace

std::unique_ptr<IEngineHost> MakeMachineHost(IEventLoop& loop) {
  return std::make_unique<MachineHost>(loop);
}

}  // namespace ratimo
