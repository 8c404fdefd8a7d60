// Where a fetched document lands: a relative path below the download folder, with its folders
// made on the way, so a page's relative links ("img/a.gif") find their pictures when the stored
// page is opened. Names come from the server, so nothing may lead outside the folder.
#pragma once
#include <string_view>

namespace ratimo::probe::http {

// True for "a.gif" and "img/a.gif"; false for an empty or absolute path and for a path with an
// empty, "." or ".." segment ("img/", "a//b", "./a", "img/../a").
bool IsPlainRelativePath(std::string_view path);

// Creates (or empties) the file `path` below the folder open as `folder`, making the folders it
// names, and returns a descriptor open for writing; -1 with errno set for a path that is not
// plain and for a symbolic link or a file in the place of a folder or of the file.
int CreateBelow(int folder, std::string_view path);

}  // namespace ratimo::probe::http
