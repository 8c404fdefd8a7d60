// A plain HTTP/1.0 GET over a blocking socket: traffic over the dialled link.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

namespace ratimo::dialup {

struct HttpResult {
  std::string statusLine;  // "" when no answer came
  std::uint64_t bodyBytes = 0;
  std::string error;  // "" on success
};

// Lets another thread end a download at once (the link under it went away, so it would only
// wait for its time-out).
class HttpCancel {
 public:
  void Cancel();

 private:
  friend class HttpSocket;
  std::mutex mutex_;
  int fd_ = -1;
  bool cancelled_ = false;
};

HttpResult HttpGet(const std::string& ipv4, const std::string& path, HttpCancel* cancel = nullptr);

}  // namespace ratimo::dialup
