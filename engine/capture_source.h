// LAN mode: the bytes that pass one adapter to and from outside its own network, counted by a
// capture thread, with the running connection record of that adapter.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/adapter_info.h"
#include "engine/connection_info.h"

namespace ratimo {

class CCaptureSource {
 public:
  virtual ~CCaptureSource() = default;
  // 0 on success; negative with ErrorText() set.
  virtual int Open(const AdapterInfo& adapter) = 0;
  // Receive and transmit rate in bytes per second (written by the capture thread).
  virtual void Rates(std::int32_t& rx, std::int32_t& tx) = 0;
  // Start of the running record, 0 when there is none.
  virtual std::int64_t RecordStart() = 0;
  // A copy of the running record, for showing it before it is finished.
  virtual std::optional<CConnectionInfo> RecordCopy() = 0;
  // Hands the running record over and starts a fresh one.
  virtual std::unique_ptr<CConnectionInfo> Snapshot() = 0;
  // Stops capturing and hands the running record over.
  virtual std::unique_ptr<CConnectionInfo> FinalRecord() = 0;
  // The capture thread runs.
  virtual bool Running() = 0;
  // Reading the adapter failed after the open: the thread has ended, the rates are 0 and
  // ErrorText() tells why, in the words of a failed open.
  virtual bool Failed() = 0;
  virtual const AdapterInfo& Adapter() const = 0;
  virtual const std::string& ErrorText() const = 0;
};

}  // namespace ratimo
