#include "probe/http/document_name.h"

#include <algorithm>

namespace ratimo::probe::http {
namespace {

bool HasDotDotSegment(std::string_view name) {
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool HasControl(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == ' ') out += "%20";
    else out += c;
  }
}

}  // namespace

std::string DirectoryTarget(std::string_view directory) {
  std::string target = "/";
  AppendEscaped(target, directory);
  if (!directory.empty() && directory.back() != '/') target += '/';
  return target;
}

std::optional<DocumentName> NameDocument(std::string_view directory, std::string_view name) {
  if (name.empty() || name.size() > kMaxName || HasControl(name) || HasDotDotSegment(name)) return std::nullopt;
  DocumentName document;
  if (name.front() == '/') {
    document.target = "/";
    name.remove_prefix(1);
  } else {
    document.target = DirectoryTarget(directory);
  }
  AppendEscaped(document.target, name);
  document.file = std::string(name);
  std::replace(document.file.begin(), document.file.end(), '/', '_');
  if (document.file.empty() || document.file == ".") return std::nullopt;
  return document;
}

}  // namespace ratimo::probe::http
