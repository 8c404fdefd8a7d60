// How a document name (the URL's file part or a link found in a page) becomes a request target
// and a file below the download folder. Names come from the server, so they are checked before
// they reach a request line or the file system.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace ratimo::probe::http {

inline constexpr std::size_t kMaxName = 259;
inline constexpr char kDefaultFile[] = "index.htm";
inline constexpr char kErrorFile[] = "error.htm";

struct DocumentName {
  std::string target;  // for the request line: "/" + directory + "/" + name, blanks as %20
  std::string file;    // the name as it stands: a plain relative path below the download folder
};

// "/" + directory, ending in "/" unless the directory is empty: what a name is appended to.
std::string DirectoryTarget(std::string_view directory);

// nullopt for a name longer than 259 characters, with a control character (CR, LF, ...), or
// that is no plain relative path (absolute, or with an empty, "." or ".." segment): a stored
// page finds only pictures below its own folder.
std::optional<DocumentName> NameDocument(std::string_view directory, std::string_view name);

}  // namespace ratimo::probe::http
