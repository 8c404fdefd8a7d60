// Everything the engine takes from the machine it runs on. The library's class factory
// builds the Linux one; tests build one from fakes.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/adapter_info.h"
#include "engine/capture_source.h"
#include "engine/counter_source.h"
#include "engine/volume_log.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/link_stats.h"
#include "platform/ras.h"

namespace ratimo {

class IEngineHost {
 public:
  virtual ~IEngineHost() = default;
  virtual const IClock& Clock() = 0;
  virtual IEventLoop& Loop() = 0;
  virtual IRasConnections& Ras() = 0;
  virtual IAdapterLister& Adapters() = 0;
  virtual ILinkStats& LinkStats() = 0;
  virtual IVolumeLog& VolumeLog() = 0;
  virtual DialupSetup SetUpDialupCounters() = 0;
  virtual std::unique_ptr<CCaptureSource> NewCaptureSource() = 0;
  // The folder of the volume log ("Orvel Ratimo" below the machine's data folder).
  virtual std::filesystem::path DataFolder() = 0;
  // Where an earlier version kept its data file, when it was installed.
  virtual std::optional<std::filesystem::path> OldAppFolder() = 0;
};

}  // namespace ratimo
