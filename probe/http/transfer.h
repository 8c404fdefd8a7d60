// One running download or post on the stack's raw TCP interface: connect, send the request,
// read each response into its file, follow the page's links on the same connection (or a new
// one when the server will not keep it), and end with exactly one final status. Every member
// runs with the stack's lock held; the object deletes itself when it ends.
#pragma once
#include <lwip/tcp.h>

#include <chrono>
#include <deque>
#include <optional>
#include <set>
#include <string>

#include "probe/http/buffered_file.h"
#include "probe/http/document_name.h"
#include "probe/http/http_client.h"
#include "probe/http/response.h"

namespace ratimo::probe::http {

class Transfer final : ResponseReader::Sink {
 public:
  struct Setup {
    std::uint32_t address;  // network byte order
    std::uint16_t port;
    std::string host;
    std::string directory;
    std::string userAgent;
    DocumentName first;
    std::string firstRequest;
    bool storeFirst;  // false for a post to a URL without a file name
    int folder;       // directory descriptor, owned from here on
    HttpClient::StatusCallback callback;
  };

  // Lock held. The transfer is running (and owns itself) when Connect returns true.
  Transfer(HttpClient& client, Setup setup);
  ~Transfer() override;
  bool Connect();
  // Ends without a callback (the client is going away).
  void Cancel();

 private:
  using Clock = std::chrono::steady_clock;
  enum class Next { kContinue, kDone, kFail, kReconnect };

  static err_t OnConnected(void* arg, struct tcp_pcb* pcb, err_t err);
  static err_t OnSent(void* arg, struct tcp_pcb* pcb, u16_t length);
  static err_t OnReceive(void* arg, struct tcp_pcb* pcb, struct pbuf* p, err_t err);
  static err_t OnPoll(void* arg, struct tcp_pcb* pcb);
  static void OnError(void* arg, err_t err);

  err_t Received(struct pbuf* p);
  Next Feed(std::span<const std::uint8_t> bytes);
  Next DocumentComplete();
  bool SendMore();
  err_t Reconnect();
  // Leaves the connection (closed, or aborted when `abort`), reports `final` once and deletes
  // this. Returns what the running lwIP callback must return.
  err_t End(int final, bool abort);
  void Report(int value);
  bool Head(const ResponseHead& head) override;
  bool Body(std::span<const std::uint8_t> bytes) override;
  void Detach();

  HttpClient& client_;
  Setup setup_;
  struct tcp_pcb* pcb_ = nullptr;
  std::string request_;
  std::size_t written_ = 0;
  ResponseReader reader_;
  Clock::time_point lastActivity_;
  bool received_ = false;  // bytes came since the last poll

  DocumentName document_;
  bool store_ = true;
  BufferedFile file_;
  std::optional<ResponseHead> head_;
  std::uint64_t stored_ = 0;
  std::string html_;
  bool reusable_ = false;

  std::deque<DocumentName> pending_;  // newest first
  std::set<std::string> seen_;        // request targets fetched or queued
  bool allOk_ = true;
  int status_ = HTTP_STATUS_FAILED;
};

}  // namespace ratimo::probe::http
