// Whole-file reads and crash-safe replacement of files: a file is
// either its old or its new content, never a mix, even when the machine stops mid-save.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace ratimo {

struct FileRead {
  int error = 0;  // errno of the failing call; 0 = `bytes` holds the whole file
  std::string bytes;
};

// Does not follow a symbolic link in the last component.
FileRead ReadWholeFile(const std::filesystem::path& path);

// kDurable: the new content is on the disk before the call returns (the data file).
// kReplaceOnly: readers see the old or the new content, but a power cut may lose both;
// for files that are made again from the data file at the next change (the pages).
enum class Durability { kDurable, kReplaceOnly };

// Writes `bytes` to a fresh file beside `path` and renames it over `path`, flushing file
// and folder when durable. Returns 0 or the errno of the failing step. A failure before
// the rename leaves `path` with its old content and no temporary file behind.
int ReplaceFile(const std::filesystem::path& path, std::string_view bytes, Durability durability);

// Removes the temporary files a save of `path` left behind when the process died mid-way.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace ratimo
