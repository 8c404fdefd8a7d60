/*
 * Turns a server-supplied name into a request target and a stored-file name. It rejects names that
 * are too long, carry control bytes, or are not plain relative paths.
 */
#include "probe/http/document_name.h"

#include <algorithm>

#include "probe/http/stored_file.h"

namespace ratimo::probe::http {
namespace {

bool HasControl(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    // Only blanks are escaped; '%', '?', '#' and every other byte go into the target unchanged.
    if (c == ' ') out += "%20";
    else out += c;
  }
}

}  // namespace

std::string DirectoryTarget(std::string_view directory) {
  std::string target = "/";
  AppendEscaped(target, directory);
  // For example, directory "a b" yields "/a%20b/", and an empty directory leaves just "/".
  if (!directory.empty() && directory.back() != '/') target += '/';
  return target;
}

std::optional<DocumentName> NameDocument(std::string_view directory, std::string_view name) {
  if (name.size() > kMaxName || HasControl(name) || !IsPlainRelativePath(name)) return std::nullopt;
  DocumentName document{DirectoryTarget(directory), std::string(name)};
  AppendEscaped(document.target, name);
  return document;
}

}  // namespace ratimo::probe::http
