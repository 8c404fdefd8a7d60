/*
 * Turns URL text into the `Url` parts: it drops any scheme, takes the host and an optional port
 * from the text before the first "/", and splits the rest at the first "." into a directory and a
 * file name. `DottedQuad` separately decides whether a host is a literal IPv4 address.
 */
#include "probe/http/url.h"

#include <algorithm>
#include <charconv>

namespace ratimo::probe::http {
namespace {

// Empty text passes; any blank, control byte or DEL fails it.
bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte != 0x7F;
  });
}

}  // namespace

std::optional<Url> ParseUrl(std::string_view text) {
  if (text.size() > kMaxUrl || !Printable(text)) return std::nullopt;
  if (const auto scheme = text.find("://"); scheme != std::string_view::npos) text.remove_prefix(scheme + 3);
  Url url;
  const std::size_t slash = text.find('/');
  const std::string_view authority = text.substr(0, slash);
  // Only a ":" before the first "/" starts a port; one in the path is part of the path.
  const std::size_t colon = authority.find(':');
  url.host = std::string(authority.substr(0, colon));
  if (url.host.empty()) return std::nullopt;
  // A port is kept only when every character after ":" is a digit, so "host:" or "host:8x" keep
  // port 80.
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error == std::errc{} && end == digits.data() + digits.size()) {
      if (port == 0 || port > 0xFFFF) return std::nullopt;
      url.port = static_cast<std::uint16_t>(port);
    }
  }
  if (slash == std::string_view::npos) return url;

  const std::string_view path = text.substr(slash + 1);
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) {
    url.directory = std::string(path);
    return url;
  }
  // The file starts after the last "/" before the first dot: for "a/b.c/d.html" the dot is at 3,
  // the split at 1, so the directory is "a" and the file is "b.c/d.html".
  const std::size_t split = path.rfind('/', dot);
  if (split == std::string_view::npos) {
    url.file = std::string(path);
  } else {
    url.directory = std::string(path.substr(0, split));
    url.file = std::string(path.substr(split + 1));
  }
  return url;
}

std::optional<std::uint32_t> DottedQuad(std::string_view host) {
  std::uint32_t address = 0;
  // Writing each part into the next byte of `address` puts the first part first in memory, which
  // is network byte order on any host.
  auto* bytes = reinterpret_cast<unsigned char*>(&address);
  for (int part = 0; part < 4; ++part) {
    // The fourth part takes the rest, so "1.2.3.4.5" fails there, because "4.5" is not all digits.
    const std::size_t end = part < 3 ? host.find('.') : host.size();
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    unsigned value = 0;
    const std::string_view digits = host.substr(0, end);
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || stop != digits.data() + digits.size() || value > 255) return std::nullopt;
    bytes[part] = static_cast<unsigned char>(value);
    host.remove_prefix(part < 3 ? end + 1 : end);
  }
  return address;
}

}  // namespace ratimo::probe::http
