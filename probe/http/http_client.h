// The probe's HTTP test client on its own TCP/IP stack: download_url (a page with every
// picture and background it names, over one persistent connection where the server allows)
// and post_testreport. A starting call returns at once; the outcome arrives through the
// status callback, run on a stack thread outside the stack's lock.
#pragma once
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "probe/http/document_name.h"
#include "probe/http/status.h"
#include "probe/http/url.h"
#include "probe/ip/ip_stack.h"

namespace ratimo::probe::http {

class Transfer;

inline constexpr std::chrono::milliseconds kIdleLimit{10000};
// Documents one transfer fetches at most, the page included: link loops end here.
inline constexpr std::size_t kMaxDocuments = 64;

class HttpClient {
 public:
  using StatusCallback = std::function<void(int status)>;

  explicit HttpClient(IpStack& stack, std::chrono::milliseconds idleLimit = kIdleLimit);
  // Ends running transfers without a callback.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Fetches the URL's document (its file name, else "index.htm") and the documents it links,
  // storing each in `folder`. An HTTP_RESULT_*.
  int Download(const char* url, const std::string& userAgent, const std::filesystem::path& folder,
               StatusCallback callback);
  // Posts prefix line, CR LF and the XML text; the answer is stored like a download when the URL
  // names a file. Results as Download; a null body is HTTP_RESULT_BAD_URL.
  int Post(const char* url, const char* prefixLine, const char* xmlBody, const std::string& userAgent,
           const std::filesystem::path& folder, StatusCallback callback);
  // Ends the running transfers with HTTP_STATUS_ABORTED at their next data or poll.
  void Abort() { abort_ = true; }

 private:
  friend class Transfer;
  int Begin(const Url& url, DocumentName document, bool store, std::string request,
            const std::string& userAgent, const std::filesystem::path& folder, StatusCallback callback);

  IpStack& stack_;
  const std::chrono::milliseconds idleLimit_;
  std::atomic<bool> abort_{false};
  std::set<Transfer*> live_;  // under the stack's lock
};

}  // namespace ratimo::probe::http
