// A plain HTTP/1.0 GET over a blocking socket: traffic over the dialled link.
#pragma once
#include <cstdint>
#include <string>

namespace ratimo::dialup {

struct HttpResult {
  std::string statusLine;  // "" when no answer came
  std::uint64_t bodyBytes = 0;
  std::string error;  // "" on success
};

HttpResult HttpGet(const std::string& ipv4, const std::string& path);

}  // namespace ratimo::dialup
