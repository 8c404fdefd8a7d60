#include "probe/http/transfer.h"

#include <unistd.h>

#include <utility>

#include "probe/http/link_scan.h"
#include "probe/http/request.h"
#include "probe/http/stored_file.h"
#include "probe/ip/lwip.h"

namespace ratimo::probe::http {
namespace {

constexpr u8_t kPollInterval = 2;            // slow-timer ticks of 500 ms: a look every second
constexpr std::size_t kMaxHtml = 1 << 20;    // of a page kept for the link scan
// The first retransmission time-out of a connection, 1 s (RFC 6298) instead of the library's 3 s:
// a transfer starts right after IPCP opened, and the concentrator's side of a new session may
// not take the first SYN yet; waiting 3 s for the second cost most of a 10 MB download's time.
constexpr s16_t kFirstTimeout = 1000 / TCP_SLOW_INTERVAL;

}  // namespace

Transfer::Transfer(HttpClient& client, Setup setup)
    : client_(client), setup_(std::move(setup)), request_(std::move(setup_.firstRequest)),
      document_(setup_.first), store_(setup_.storeFirst) {
  seen_.insert(document_.target);
  client_.live_.insert(this);
}

Transfer::~Transfer() {
  if (setup_.folder >= 0) close(setup_.folder);
  client_.live_.erase(this);
}

bool Transfer::Connect() {
  pcb_ = tcp_new();
  if (!pcb_) return false;
  pcb_->rto = pcb_->sv = kFirstTimeout;
  tcp_arg(pcb_, this);
  tcp_err(pcb_, &Transfer::OnError);
  tcp_recv(pcb_, &Transfer::OnReceive);
  tcp_sent(pcb_, &Transfer::OnSent);
  tcp_poll(pcb_, &Transfer::OnPoll, kPollInterval);
  lastActivity_ = Clock::now();  // a connection attempt nobody answers times out as well
  ip_addr_t address;
  ip_addr_set_ip4_u32_val(address, setup_.address);
  if (tcp_connect(pcb_, &address, setup_.port, &Transfer::OnConnected) == ERR_OK) return true;
  Detach();
  if (tcp_close(pcb_) != ERR_OK) tcp_abort(pcb_);
  pcb_ = nullptr;
  return false;
}

void Transfer::Cancel() {
  if (pcb_) {
    Detach();
    tcp_abort(pcb_);
    pcb_ = nullptr;
  }
  delete this;
}

void Transfer::Detach() {
  tcp_arg(pcb_, nullptr);
  tcp_err(pcb_, nullptr);
  tcp_recv(pcb_, nullptr);
  tcp_sent(pcb_, nullptr);
  tcp_poll(pcb_, nullptr, 0);
}

err_t Transfer::End(int final, bool abort) {
  err_t result = ERR_OK;
  if (pcb_) {
    Detach();
    if (abort || tcp_close(pcb_) != ERR_OK) {
      tcp_abort(pcb_);
      result = ERR_ABRT;
    }
    pcb_ = nullptr;
  }
  Report(final);
  delete this;
  return result;
}

void Transfer::Report(int value) {
  client_.stack_.AfterUnlock([callback = setup_.callback, value] {
    if (callback) callback(value);
  });
}

err_t Transfer::OnConnected(void* arg, struct tcp_pcb*, err_t) {
  auto* self = static_cast<Transfer*>(arg);
  self->Report(HTTP_STATUS_CONNECTED);
  if (self->SendMore()) return ERR_OK;
  return self->End(self->status_, true);
}

err_t Transfer::OnSent(void* arg, struct tcp_pcb*, u16_t) {
  auto* self = static_cast<Transfer*>(arg);
  self->lastActivity_ = Clock::now();
  if (self->SendMore()) return ERR_OK;
  return self->End(self->status_, true);
}

// Writes as much of the request as the send buffer takes; the sent handler and the poll go on.
bool Transfer::SendMore() {
  while (written_ < request_.size()) {
    const std::size_t n = std::min<std::size_t>(tcp_sndbuf(pcb_), request_.size() - written_);
    if (n == 0) break;
    const err_t err = tcp_write(pcb_, request_.data() + written_, static_cast<u16_t>(std::min<std::size_t>(n, 0xFFFF)),
                                TCP_WRITE_FLAG_COPY);
    if (err == ERR_MEM) break;
    if (err != ERR_OK) return false;
    written_ += std::min<std::size_t>(n, 0xFFFF);
  }
  tcp_output(pcb_);
  return true;
}

err_t Transfer::OnPoll(void* arg, struct tcp_pcb*) {
  auto* self = static_cast<Transfer*>(arg);
  if (self->client_.abort_) return self->End(self->status_ = HTTP_STATUS_ABORTED, true);
  // lwIP's own poll count runs from the connection's start; idleness is timed here, from the
  // look that saw the last bytes: reading the clock per segment would cost a system call each
  // where the clock is trapped (a virtual machine), and a look comes every second.
  const auto now = Clock::now();
  if (std::exchange(self->received_, false)) self->lastActivity_ = now;
  if (now - self->lastActivity_ >= self->client_.idleLimit_)
    return self->End(self->status_ = HTTP_STATUS_TIMED_OUT, true);
  if (self->written_ < self->request_.size() && !self->SendMore()) return self->End(self->status_, true);
  return ERR_OK;
}

void Transfer::OnError(void* arg, err_t) {
  auto* self = static_cast<Transfer*>(arg);
  self->pcb_ = nullptr;  // already freed by lwIP
  self->Report(self->status_);
  delete self;
}

err_t Transfer::OnReceive(void* arg, struct tcp_pcb*, struct pbuf* p, err_t) {
  return static_cast<Transfer*>(arg)->Received(p);
}

err_t Transfer::Received(struct pbuf* p) {
  Next next = Next::kFail;
  if (!p) {
    // The server closed: that ends a body read to the close, and nothing more comes here.
    reusable_ = false;
    if (reader_.Closed() == ResponseReader::Outcome::kComplete) next = DocumentComplete();
  } else {
    const u16_t length = p->tot_len;
    if (client_.abort_) {
      status_ = HTTP_STATUS_ABORTED;
    } else {
      received_ = true;
      next = Next::kContinue;
      for (struct pbuf* q = p; q && next == Next::kContinue; q = q->next)
        next = Feed({static_cast<const std::uint8_t*>(q->payload), q->len});
    }
    tcp_recved(pcb_, length);
    pbuf_free(p);
  }
  switch (next) {
    case Next::kContinue:
      return ERR_OK;
    case Next::kDone:
      return End(allOk_ ? HTTP_STATUS_FINISHED : HTTP_STATUS_FAILED, false);
    case Next::kReconnect:
      return Reconnect();
    case Next::kFail:
      break;
  }
  return End(status_, true);
}

Transfer::Next Transfer::Feed(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const auto result = reader_.Feed(bytes, *this);
    bytes = bytes.subspan(result.consumed);
    switch (result.outcome) {
      case ResponseReader::Outcome::kMore:
        break;
      case ResponseReader::Outcome::kComplete:
        if (const Next next = DocumentComplete(); next != Next::kContinue) return next;
        break;
      case ResponseReader::Outcome::kMalformed:
      case ResponseReader::Outcome::kStopped:
        return Next::kFail;
    }
  }
  return Next::kContinue;
}

bool Transfer::Head(const ResponseHead& head) {
  head_ = head;
  stored_ = 0;
  html_.clear();
  reusable_ = head.keepAlive && (head.framing == Framing::kLength || head.framing == Framing::kEmpty);
  if (head.status > 399) {
    document_.file = kErrorFile;
    store_ = true;
  }
  if (!store_) return true;
  const int fd = CreateBelow(setup_.folder, document_.file);
  if (fd < 0) return false;
  file_.Open(fd);
  return true;
}

bool Transfer::Body(std::span<const std::uint8_t> bytes) {
  if (head_->html && html_.size() < kMaxHtml)
    html_.append(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kMaxHtml - html_.size()));
  if (!file_.IsOpen()) return true;
  if (!file_.Append(bytes)) return false;
  stored_ += bytes.size();
  if (head_->framing == Framing::kLength) Report(ProgressStatus(stored_, head_->contentLength));
  return true;
}

Transfer::Next Transfer::DocumentComplete() {
  if (!file_.Close()) return Next::kFail;
  const ResponseHead head = *head_;
  head_.reset();
  if (head.status != 200) allOk_ = false;
  if (head.status >= 200 && head.status < 300 && head.html) {
    for (const std::string& link : ScanLinks(html_)) {
      if (IsCompleteUrl(link)) continue;
      auto name = NameDocument(setup_.directory, link);
      if (!name || seen_.size() >= kMaxDocuments || !seen_.insert(name->target).second) continue;
      pending_.push_front(std::move(*name));
    }
  }
  html_.clear();
  if (pending_.empty()) return Next::kDone;

  document_ = std::move(pending_.front());
  pending_.pop_front();
  store_ = true;
  request_ = GetRequest(document_.target, setup_.userAgent, setup_.host);
  written_ = 0;
  if (!reusable_) return Next::kReconnect;
  return SendMore() ? Next::kContinue : Next::kFail;
}

// The server will not carry the next request on this connection: close it, open another.
err_t Transfer::Reconnect() {
  struct tcp_pcb* old = pcb_;
  Detach();
  pcb_ = nullptr;
  err_t result = ERR_OK;
  if (tcp_close(old) != ERR_OK) {
    tcp_abort(old);
    result = ERR_ABRT;
  }
  reader_ = ResponseReader{};
  if (!Connect()) End(status_, true);
  return result;
}

}  // namespace ratimo::probe::http
