// A scripted machine for the engine: connections, adapters, counters, capture and volume log
// are whatever the test says, and time moves only when the test advances it.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "engine/engine_host.h"
#include "platform/fake/virtual_time.h"

namespace ratimo::fake {

// Keeps the names of connected entries in the order they connected and sends each change as an
// event to every live subscription.
class ScriptedRas final : public IRasConnections {
 public:
  int CountActive() override;
  std::vector<std::string> ActiveEntryNames() override;
  std::unique_ptr<IRasNotifier> Subscribe() override;

  // Adds the name and announces Connected; the same name can be added more than once.
  void Connect(const std::string& name);
  // Removes every entry with that name, then announces Disconnected.
  void Disconnect(const std::string& name);
  // A dial attempt that ends before the connection came up.
  void FailDial();
  // Read when a notifier is created, so a change affects only notifiers subscribed afterwards.
  bool registered = true;

 private:
  class Notifier;
  void Announce(IRasNotifier::Event event);
  std::mutex mutex_;
  std::vector<std::string> active_;
  std::vector<Notifier*> notifiers_;
};

// Collect succeeds as collectOk says; Value returns the scripted number for an id, and 0 for an id
// never set, without adding that id to the map.
class ScriptedCounters final : public CCounterSource {
 public:
  bool Collect() override { return collectOk; }
  std::int32_t Value(int id) override { return values.count(id) ? values[id] : 0; }
  bool collectOk = true;
  std::map<int, std::int32_t> values;
};

// Public fields let a test set the rates, the failure state and the record's bytes directly
// between ticks.
class ScriptedCapture final : public CCaptureSource {
 public:
  int Open(const AdapterInfo& adapter) override;
  void Rates(std::int32_t& rx, std::int32_t& tx) override { rx = rxRate; tx = txRate; }
  std::int64_t RecordStart() override { return record ? record->start : 0; }
  std::optional<CConnectionInfo> RecordCopy() override;
  std::unique_ptr<CConnectionInfo> Snapshot() override;
  std::unique_ptr<CConnectionInfo> FinalRecord() override;
  bool Running() override { return running; }
  bool Failed() override { return failed; }
  const AdapterInfo& Adapter() const override { return adapter_; }
  const std::string& ErrorText() const override { return errorText; }

  // Must be set before Open, which stamps the record's start from it.
  const IClock* clock = nullptr;
  bool failed = false;
  int openResult = 0;
  std::string errorText;
  bool running = false;
  std::int32_t rxRate = 0, txRate = 0;
  // Owned here until Snapshot or FinalRecord hands it out.
  std::unique_ptr<CConnectionInfo> record;

 private:
  std::unique_ptr<CConnectionInfo> NewRecord();
  AdapterInfo adapter_;
};

// Writes nothing to disk: Open only counts the call and returns openOk, and tests inspect the
// record vectors.
class MemoryVolumeLog final : public IVolumeLog {
 public:
  bool Open(const std::filesystem::path& folder,
            const std::optional<std::filesystem::path>&) override;
  bool Add(const CConnectionInfo& record) override;
  bool Preview(const CConnectionInfo& record) override;
  bool RewritePages() override;
  // Empties only the stored records; the previews stay.
  void Clear() override { finished.clear(); }
  bool ReadPages(std::string* frame, std::string* month, std::string* day) override;
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  std::string ErrorText() const override { return errorText; }

  bool openOk = true;
  std::string errorText;
  int opens = 0;
  std::vector<CConnectionInfo> finished;
  // Records passed to Preview; tests clear this before reading the pages, so they see only the
  // latest previews.
  std::vector<CConnectionInfo> previews;
  // The number of RewritePages calls.
  int emptyPreviews = 0;

 private:
  // Starts disabled, so Add and Preview keep nothing until SetEnabled(true) is called.
  bool enabled_ = false;
};

class ScriptedLinkStats final : public ILinkStats {
 public:
  std::optional<LinkCounters> Read(int ifIndex) override;
  // Keyed by interface index; an index not present reads as no counters.
  std::map<int, LinkCounters> links;
};

class ScriptedAdapters final : public IAdapterLister {
 public:
  // Returns copies, so a change to lan or dvb shows only in the next list.
  std::vector<AdapterInfo> LanList() override { return lan; }
  std::vector<AdapterInfo> DvbList() override { return dvb; }
  std::vector<AdapterInfo> lan, dvb;
};

// The host the engine object owns; the test keeps a pointer to reach the scripted parts.
class FakeHost final : public IEngineHost {
 public:
  // Holds references, so the clock and the loop must outlive the host.
  FakeHost(VirtualClock& clock, VirtualEventLoop& loop) : clock_(clock), loop_(loop) {}
  const IClock& Clock() override { return clock_; }
  IEventLoop& Loop() override { return loop_; }
  IRasConnections& Ras() override { return ras; }
  IAdapterLister& Adapters() override { return adapters; }
  ILinkStats& LinkStats() override { return linkStats; }
  IVolumeLog& VolumeLog() override { return log; }
  DialupSetup SetUpDialupCounters() override;
  std::unique_ptr<CCaptureSource> NewCaptureSource() override;
  std::filesystem::path DataFolder() override { return dataFolder; }
  std::optional<std::filesystem::path> OldAppFolder() override { return std::nullopt; }

  ScriptedRas ras;
  ScriptedAdapters adapters;
  ScriptedLinkStats linkStats;
  MemoryVolumeLog log;
  // Returned by the next SetUpDialupCounters; when it is zero, a ScriptedCounters source is handed
  // out.
  int dialupResult = 0;
  std::string dialupText;
  // Makes the set-up hand out a ScriptedCounters source even when dialupResult is nonzero.
  bool dialupSourceOnFailure = false;
  ScriptedCounters* counters = nullptr;  // the source handed out last
  // When set, makes the dial-up source in place of a ScriptedCounters.
  std::function<std::unique_ptr<CCounterSource>()> makeCounters;
  ScriptedCapture* capture = nullptr;    // the capture source handed out last
  // Counts the capture sources handed out so far.
  int captureSources = 0;
  // Copied into each new capture source; a nonzero value makes that source's Open fail.
  int captureOpenResult = 0;
  std::string captureErrorText;
  std::filesystem::path dataFolder;

 private:
  VirtualClock& clock_;
  VirtualEventLoop& loop_;
};

// An Ethernet adapter entry as the adapter lists give it.
AdapterInfo MakeAdapter(const std::string& name, std::uint32_t address, int ifIndex = 0);

}  // namespace ratimo::fake
