/*
 * Runs PPPoE over a raw Ethernet link that both a caller's thread and the link's receive thread
 * use. PadxTest points current_ at the caller's record, sends a discovery frame and blocks on a
 * ReplyWait. Dispatch, on the receive thread, fills that record, calls the discovery callback,
 * signals the wait as PADO or PADS replies arrive, and hands session frames to the session sink.
 * PADTs for other sessions go out as a copy. mutex_ guards the link, record pointer, callback and
 * counters on both threads.
 */
#include "probe/pppoe/pppoe_link.h"

#include <algorithm>
#include <cstring>

#include "probe/core/trace.h"
#include "probe/pppoe/record.h"

namespace ratimo::probe {

namespace {

namespace pp = wire::pppoe;

constexpr std::int64_t kLongReplyWaitMs = 5000;
constexpr std::int64_t kShortReplyWaitMs = 1000;
// Fewer expected replies than this wait 5000 ms, otherwise 1000 ms: a record asking for 3 waits 5
// s, one asking for 12 waits 1 s.
constexpr std::uint32_t kLongWaitBelow = 10;
const wire::MacAddress kBroadcast{0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

wire::MacAddress AcAddress(const PadxRecord& record) {
  wire::MacAddress mac;
  std::copy(std::begin(record.acAddress), std::end(record.acAddress), mac.begin());
  return mac;
}

std::span<const std::uint8_t> TextBytes(const char* text) {
  return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

}  // namespace

int PppoeLink::Open(const rawether::LinkOpener& opener, const std::string& name, DiscoveryCallback callback,
                    std::string& description) {
  Trace(TraceLevel::kInfo, "Adapter: %s\n", name.c_str());
  {
    std::lock_guard lock(mutex_);
    if (link_) return PADX_RESULT_OK;
  }
  auto opened = opener(name);
  switch (opened.error) {
    case rawether::OpenError::kNone:
      break;
    case rawether::OpenError::kNoMacAddress:
      Trace(TraceLevel::kError, "Could Not Determine Local Mac Address\n");
      return PADX_RESULT_NO_MAC_ADDRESS;
    default:
      Trace(TraceLevel::kError, "Could Not Open Adapter; Error 0x%8.8X\n", static_cast<unsigned>(opened.error));
      return PADX_RESULT_CANNOT_OPEN;
  }
  Trace(TraceLevel::kInfo, "Adapter Opened\n");
  description = opened.link->Description();
  Trace(TraceLevel::kInfo, "%s\n", description.c_str());
  {
    std::lock_guard lock(mutex_);
    mac_ = opened.link->Address();
    callback_ = callback;
    current_ = nullptr;
  }
  // Reception starts before link_ is set, so Dispatch may already be running. It does not use
  // link_, and it drops frames while current_ is null, as just set above.
  if (opened.link->StartReceiving([this](std::span<const std::uint8_t> frame) { Dispatch(frame); }) !=
      rawether::OpenError::kNone) {
    Trace(TraceLevel::kError, "Could Not Start Receive Thread\n");
    return PADX_RESULT_CANNOT_RECEIVE;
  }
  Trace(TraceLevel::kInfo, "Starting Packet Reception...\n");
  std::lock_guard lock(mutex_);
  link_ = std::move(opened.link);
  return PADX_RESULT_OK;
}

bool PppoeLink::Close() {
  rawether::IRawLink* link;
  {
    std::lock_guard lock(mutex_);
    link = link_.get();
  }
  if (!link) return false;
  Trace(TraceLevel::kInfo, "Deinitalize...\n");
  // The mutex is not held across StopReceiving, because Dispatch takes that mutex on the receive
  // thread.
  link->StopReceiving();
  // closing is declared before the lock, so the link is destroyed after the mutex is released,
  // when the function returns.
  std::unique_ptr<rawether::IRawLink> closing;
  std::lock_guard lock(mutex_);
  closing = std::move(link_);
  current_ = nullptr;
  return true;
}

bool PppoeLink::IsOpen() const {
  std::lock_guard lock(mutex_);
  return link_ != nullptr;
}

void PppoeLink::SetSessionSink(ISessionSink* sink) {
  std::lock_guard lock(mutex_);
  sessionSink_ = sink;
}

void PppoeLink::SetCurrentRecord(PadxRecord* record) {
  std::lock_guard lock(mutex_);
  current_ = record;
}

int PppoeLink::PadxTest(PadxRecord* record, int code, const char* serviceName, const char* hostUniq) {
  const auto frameCode = static_cast<std::uint8_t>(code);
  // Only PADI, PADR and PADT are sent. Any other code, or a null record, is refused before any
  // state changes.
  if (!record || (frameCode != pp::kPadi && frameCode != pp::kPadr && frameCode != pp::kPadt))
    return PADX_RESULT_REFUSED;
  ReplyWait* wait = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (sessionSink_ && sessionSink_->SessionRunning()) return PADX_RESULT_REFUSED;
    current_ = record;
    // A reply left over from an earlier request must not answer this one. On entry the
    // record's code field holds how many replies to wait for; it is taken before a PADI clears
    // the record for the offers to come, where the field then says what arrived.
    if (frameCode == pp::kPadi) {
      pado_.remaining = record->code;
      pado_.arrived.Reset();
      // Clearing the record zeroes its session id and stored tags, so the PADI goes out with
      // session id 0 and no tags echoed from an earlier exchange.
      std::memset(record, 0, sizeof *record);
      wait = &pado_;
    } else if (frameCode == pp::kPadr) {
      pads_.remaining = record->code;
      pads_.arrived.Reset();
      wait = &pads_;
    }
    if (!link_) {
      Trace(TraceLevel::kError, "SendEchoRequest: Adapter Not Open\n");
      return PADX_RESULT_NOT_OPEN;
    }
    if (link_->CarrierState() == rawether::Carrier::kDown) {
      Trace(TraceLevel::kError, "Cable not plugged!\n");
      return PADX_RESULT_LINK_DOWN;
    }
  }
  const int sent = BuildAndSend(*record, frameCode, serviceName, hostUniq);
  if (sent != PADX_RESULT_OK || !wait) return sent;
  std::uint32_t remaining;
  {
    std::lock_guard lock(mutex_);
    remaining = wait->remaining;
  }
  // Wait returns on Answered's signal or on timeout. Either way the result is OK, and the record
  // shows what arrived.
  wait->arrived.Wait(timers_, remaining < kLongWaitBelow ? kLongReplyWaitMs : kShortReplyWaitMs);
  return PADX_RESULT_OK;
}

int PppoeLink::BuildAndSend(PadxRecord& record, std::uint8_t code, const char* serviceName,
                            const char* hostUniq) {
  std::lock_guard lock(mutex_);
  const bool broadcast = code == pp::kPadi;
  wire::PppoeFrameBuilder builder({broadcast ? kBroadcast : AcAddress(record), mac_, wire::kEthertypeDiscovery,
                                   code, record.sessionId});
  if (code != pp::kPadt) {
    // Tags go in this order: Service-Name (empty when none is given), Host-Uniq (the local MAC
    // when none is given), then AC-Cookie and Relay-Session-Id, echoed only when the record holds
    // them. The first tag that does not fit stops the chain. A PADT carries no tags.
    const bool fits =
        builder.AddTag(pp::kServiceName, serviceName ? TextBytes(serviceName) : std::span<const std::uint8_t>{}) &&
        builder.AddTag(pp::kHostUniq, hostUniq ? TextBytes(hostUniq) : std::span<const std::uint8_t>(mac_)) &&
        (record.acCookie.type != pp::kAcCookie || builder.AddTag(pp::kAcCookie, TagValue(record.acCookie))) &&
        (record.relaySessionId.type != pp::kRelaySessionId ||
         builder.AddTag(pp::kRelaySessionId, TagValue(record.relaySessionId)));
    if (!fits) return PADX_RESULT_TAGS_TOO_LONG;
  }
  if (!link_->Send(builder.Frame())) {
    Trace(TraceLevel::kError, "Send Failed; Error: 0x%8.8X\n", static_cast<unsigned>(errno));
    return PADX_RESULT_SEND_FAILED;
  }
  return PADX_RESULT_OK;
}

int PppoeLink::SendSession(std::span<const std::uint8_t> ppp) {
  std::lock_guard lock(mutex_);
  // Session frames need a record with a nonzero session id, which Dispatch sets from a PADS
  // without an error tag.
  if (!current_ || current_->sessionId == 0) return session_result::kNoSession;
  if (ppp.size() < 2 || ppp.size() > pp::kMaxPayload) return session_result::kBadLength;
  if (!link_) return PADX_RESULT_SEND_FAILED;
  wire::PppoeFrameBuilder builder(
      {AcAddress(*current_), mac_, wire::kEthertypeSession, pp::kSessionData, current_->sessionId});
  builder.AddPayload(ppp);
  if (!link_->Send(builder.Frame())) {
    Trace(TraceLevel::kError, "Send failed !!! [0x%8X]\n", static_cast<unsigned>(errno));
    return PADX_RESULT_SEND_FAILED;
  }
  return PADX_RESULT_OK;
}

void PppoeLink::Dispatch(std::span<const std::uint8_t> bytes) {
  std::unique_lock lock(mutex_);
  if (!current_) {
    Trace(TraceLevel::kWarning, "Protocol==NULL\n");
    return;
  }
  const auto frame = wire::PppoeFrame::Check(bytes);
  if (!frame) return;
  PadxRecord& record = *current_;
  // The concentrator is the AC address stored in the record. Session frames and PADS from any
  // other source are ignored.
  const bool fromConcentrator = frame->Source() == AcAddress(record);

  if (frame->Ethertype() == wire::kEthertypeSession) {
    ISessionSink* sink = sessionSink_;
    if (!sink || !sink->SessionRunning() || frame->Code() != pp::kSessionData) return;
    if (frame->SessionId() != record.sessionId || !fromConcentrator) {
      Trace(TraceLevel::kWarning, "Received Packet for Session %d ignored\n", frame->SessionId());
      return;
    }
    record.code = frame->Code();
    // The lock is released before the sink runs, so the sink can call SendSession, which takes the
    // same non-recursive mutex.
    lock.unlock();
    sink->SessionFrame(frame->Payload());
    return;
  }

  const std::uint8_t code = frame->Code();
  if (code != pp::kPado && code != pp::kPads && code != pp::kPadt) return;
  const auto tags = wire::ParseTags(frame->Payload());
  if (!tags) return;
  const bool currentSession = fromConcentrator && record.sessionId != 0 && frame->SessionId() == record.sessionId;
  if (code == pp::kPadt && !currentSession) {
    EndedElsewhere(record, *frame, *tags);
    return;
  }
  // Only the concentrator we asked may answer with a session.
  if (code == pp::kPads && !fromConcentrator) return;

  record.code = code;
  // A PADS with an error tag still stores its tags and reaches the callback, but it leaves
  // sessionId unchanged.
  if (code == pp::kPads && !HasErrorTag(*tags)) record.sessionId = frame->SessionId();
  StoreTags(record, *frame, *tags);
  // The callback runs on the receive thread with the mutex held.
  if (callback_) callback_(&record);
  if (code == pp::kPado) Answered(pado_);
  if (code == pp::kPads) Answered(pads_);
}

// A session other than the record's ended: one an earlier PADR opened, or another
// concentrator's. Callers count their open sessions by the PADTs, so they hear of it through a
// copy that names that session and its concentrator; the record keeps its own session.
void PppoeLink::EndedElsewhere(const PadxRecord& record, const wire::PppoeFrame& frame,
                               std::span<const wire::PppoeTag> tags) {
  if (!callback_) return;
  const bool sameConcentrator = frame.Source() == AcAddress(record);
  // For the record's own concentrator the copy starts from the record and keeps its other tags;
  // otherwise it starts empty. This frame's code, id, source and tags are then written over it.
  PadxRecord ended = sameConcentrator ? record : PadxRecord{};
  ended.code = frame.Code();
  ended.sessionId = frame.SessionId();
  const auto source = frame.Source();
  std::copy(source.begin(), source.end(), ended.acAddress);
  StoreTags(ended, frame, tags);
  callback_(&ended);
}

void PppoeLink::Answered(ReplyWait& wait) {
  // With remaining 2, the first reply makes it 1 and returns, and the second makes it 0 and
  // signals. With remaining 0, every reply signals.
  if (wait.remaining != 0 && --wait.remaining != 0) return;
  wait.arrived.Signal();
}

}  // namespace ratimo::probe
