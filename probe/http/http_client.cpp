/*
 * Starts a download or a report post. Both parse the URL, build a document name and the request
 * text, then hand them to Begin, which resolves the host, opens the download folder and starts a
 * Transfer under the stack's lock. Each Transfer adds itself to live_, and the destructor drains
 * that set by cancelling each one. abort_ is cleared at every start and read by the running
 * transfers.
 */
#include "probe/http/http_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "probe/http/request.h"
#include "probe/http/transfer.h"
#include "probe/http/url.h"
#include "probe/ip/dns_lookup.h"

namespace ratimo::probe::http {

HttpClient::HttpClient(IpStack& stack, std::chrono::milliseconds idleLimit) : stack_(stack), idleLimit_(idleLimit) {}

HttpClient::~HttpClient() {
  // Under the stack's lock, each Cancel deletes its transfer, whose destructor erases it from
  // live_, so the loop keeps taking the new first element until the set is empty.
  IpStack::Guard guard(stack_);
  while (!live_.empty()) (*live_.begin())->Cancel();
}

int HttpClient::Download(const char* url, const std::string& userAgent, const std::filesystem::path& folder,
                         StatusCallback callback) {
  abort_ = false;
  const auto parsed = url ? ParseUrl(url) : std::nullopt;
  if (!parsed) return HTTP_RESULT_BAD_URL;
  auto document = NameDocument(parsed->directory, parsed->file.empty() ? kDefaultFile : parsed->file);
  if (!document) return HTTP_RESULT_BAD_URL;
  std::string request = GetRequest(document->target, userAgent, parsed->host);
  return Begin(*parsed, std::move(*document), true, std::move(request), userAgent, folder, std::move(callback));
}

int HttpClient::Post(const char* url, const char* prefixLine, const char* xmlBody, const std::string& userAgent,
                     const std::filesystem::path& folder, StatusCallback callback) {
  abort_ = false;
  const auto parsed = url && xmlBody ? ParseUrl(url) : std::nullopt;
  if (!parsed) return HTTP_RESULT_BAD_URL;
  // A post names no default file: without one in the URL the answer is read but not stored.
  DocumentName document{DirectoryTarget(parsed->directory), ""};
  const bool store = !parsed->file.empty();
  if (store) {
    auto named = NameDocument(parsed->directory, parsed->file);
    if (!named) return HTTP_RESULT_BAD_URL;
    document = std::move(*named);
  }
  std::string request = PostRequest(document.target, userAgent, parsed->host, ReportBody(prefixLine, xmlBody));
  return Begin(*parsed, std::move(document), store, std::move(request), userAgent, folder, std::move(callback));
}

int HttpClient::Begin(const Url& url, DocumentName document, bool store, std::string request,
                      const std::string& userAgent, const std::filesystem::path& folder, StatusCallback callback) {
  auto address = DottedQuad(url.host);
  if (!address) address = DnsLookup(stack_, url.host);
  if (!address) return HTTP_RESULT_NOT_RESOLVED;
  // The folder is opened as an O_PATH handle that later mkdirat and openat calls resolve stored
  // names against; from here on the Transfer owns and closes it.
  const int directory = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return HTTP_RESULT_NOT_STARTED;

  IpStack::Guard guard(stack_);
  if (!stack_.Running()) {  // before the stack was built or after it was taken down
    close(directory);
    return HTTP_RESULT_NOT_STARTED;
  }
  auto* transfer = new (std::nothrow) Transfer(
      *this, Transfer::Setup{*address, url.port, url.host, url.directory, userAgent, std::move(document),
                             std::move(request), store, directory, std::move(callback)});
  if (!transfer) {
    close(directory);
    return HTTP_RESULT_NOT_STARTED;
  }
  // Deleting the failed transfer also closes the folder descriptor through its destructor, so
  // there is no close here.
  if (!transfer->Connect()) {
    delete transfer;
    return HTTP_RESULT_NOT_STARTED;
  }
  return HTTP_RESULT_STARTED;
}

}  // namespace ratimo::probe::http
