// The adapter and PPPoE on it: opening the raw link, the discovery exchange of DSL2PADxTest,
// the dispatcher for every received frame, and PPP frames in session frames.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "lineprobe3.h"
#include "platform/rawether/raw_link.h"
#include "probe/core/rendezvous.h"
#include "probe/core/timers.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {

// Where session frames of the running PPP test go.
class ISessionSink {
 public:
  virtual ~ISessionSink() = default;
  virtual bool SessionRunning() const = 0;
  // The PPP frame of one session frame of the current session (receive thread).
  virtual void SessionFrame(std::span<const std::uint8_t> ppp) = 0;
};

// Sends one PPP frame in a session frame; the PPP engine's way out.
class ISessionSender {
 public:
  virtual ~ISessionSender() = default;
  virtual int SendSession(std::span<const std::uint8_t> ppp) = 0;
};

// What the session sender returns besides PADX_RESULT_OK and PADX_RESULT_SEND_FAILED.
namespace session_result {
inline constexpr int kNoSession = static_cast<int>(0xC0000001u);
inline constexpr int kBadLength = static_cast<int>(0xC0010014u);
}  // namespace session_result

class PppoeLink final : public ISessionSender {
 public:
  explicit PppoeLink(Timers& timers) : timers_(timers) {}
  ~PppoeLink() override { Close(); }

  // A PADX_RESULT_* as DSL2CheckInit reports it; already open: PADX_RESULT_OK, nothing changes.
  int Open(const rawether::LinkOpener& opener, const std::string& name, DiscoveryCallback callback,
           std::string& description);
  // True when a link was open.
  bool Close();
  bool IsOpen() const;

  void SetSessionSink(ISessionSink* sink);

  // DSL2PADxTest: sends PADI, PADR or PADT and waits for the reply the record asks for.
  int PadxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq);
  // The record whose session the PPP test runs on.
  void SetCurrentRecord(PadxRecord* record);
  int SendSession(std::span<const std::uint8_t> ppp) override;

 private:
  struct ReplyWait {
    std::uint32_t remaining = 0;
    Rendezvous arrived;
  };

  void Dispatch(std::span<const std::uint8_t> frame);
  void EndedElsewhere(const PadxRecord& record, const wire::PppoeFrame& frame, std::span<const wire::PppoeTag> tags);
  void Answered(ReplyWait& wait);
  int BuildAndSend(PadxRecord& record, std::uint8_t code, const char* serviceName, const char* hostUniq);

  Timers& timers_;
  mutable std::mutex mutex_;  // the link, the current record, the callback, the reply counters
  std::unique_ptr<rawether::IRawLink> link_;
  wire::MacAddress mac_{};
  DiscoveryCallback callback_ = nullptr;
  PadxRecord* current_ = nullptr;
  ISessionSink* sessionSink_ = nullptr;
  ReplyWait pado_;
  ReplyWait pads_;
};

}  // namespace ratimo::probe
