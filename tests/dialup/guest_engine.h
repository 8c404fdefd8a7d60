// The engine library as the guest programs run it: registered and created through the registry
// (as the service does), driven by an event loop on the calling thread.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "common/class_factory.h"
#include "engine/volumelog/record_file.h"
#include "platform/inproc/inproc_server.h"
#include "platform/thread_event_loop.h"

namespace ratimo::dialup {

class GuestEngine {
 public:
  // Registers VRX_LIBRARY and creates its engine object; false with `error` when a step failed.
  bool Load(std::string& error);
  IRatmon& Engine() { return *engine_; }
  ThreadEventLoop& Loop() { return loop_; }
  const std::string& LibraryPath() const { return server_->Path(); }

  // Runs the loop in short slices until `done` holds (true) or `limit` has passed (false).
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // The records in the volume log's data file now (none when it cannot be read).
  RecordList StoredRecords() const;
  std::filesystem::path DataFile() const;
  // Releases the engine object; true when the library then allows unloading.
  bool ReleaseAndAskUnload();

 private:
  ThreadEventLoop loop_;
  std::unique_ptr<Registry> registry_;
  std::unique_ptr<InProcServer> server_;
  std::unique_ptr<IRatmon> engine_;
};

}  // namespace ratimo::dialup
