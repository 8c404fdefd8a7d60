// The test client's URL rules: an optional scheme, a host, an optional port, and a path split
// into a directory and a file name by the first "." of the path.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ratimo::probe::http {

inline constexpr std::size_t kMaxUrl = 260;
inline constexpr std::uint16_t kDefaultPort = 80;

struct Url {
  std::string host;
  std::uint16_t port = kDefaultPort;
  std::string directory;  // without the leading "/"; may end in "/"
  std::string file;       // empty when the path names none
};

// nullopt when the text is longer than 260 characters, has no host, a port outside 1..65535,
// or any control character or blank (they would end up in the request line).
std::optional<Url> ParseUrl(std::string_view text);

// A host written as four decimal parts of at most three digits and at most 255 each, in
// network byte order; nullopt for anything else (a name to look up).
std::optional<std::uint32_t> DottedQuad(std::string_view host);

}  // namespace ratimo::probe::http
