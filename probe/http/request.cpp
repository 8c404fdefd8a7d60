/*
 * Builds GET and POST requests as single strings and strips control bytes from header values; the
 * target is inserted unchanged.
 */
#include "probe/http/request.h"

namespace ratimo::probe::http {
namespace {

// A header value never carries CR, LF or other control characters into the request.
std::string HeaderValue(std::string_view text) {
  std::string value;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) value += c;
  return value;
}

std::string CommonHeaders(std::string_view userAgent, std::string_view host) {
  return "User-Agent: " + HeaderValue(userAgent) + "\r\nHost: " + HeaderValue(host) + "\r\n";
}

}  // namespace

std::string GetRequest(std::string_view target, std::string_view userAgent, std::string_view host) {
  return "GET " + std::string(target) + " HTTP/1.1\r\n" + CommonHeaders(userAgent, host) + "\r\n";
}

std::string ReportBody(const char* prefixLine, std::string_view xml) {
  // A null prefix still yields the CR LF, so the body then starts with an empty line.
  std::string body = prefixLine ? prefixLine : "";
  body += "\r\n";
  body += xml;
  return body;
}

std::string PostRequest(std::string_view target, std::string_view userAgent, std::string_view host,
                        std::string_view body) {
  // Content-Length counts the whole body built by ReportBody: for example, prefix "R1" and xml
  // "<a/>" give 2 + 2 + 4 = 8.
  return "POST " + std::string(target) + " HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + CommonHeaders(userAgent, host) + "\r\n" + std::string(body);
}

}  // namespace ratimo::probe::http
