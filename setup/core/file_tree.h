// Placing files: folders made one by one (so the installation knows which ones it made), files
// replaced whole (a running program keeps its old file), and the listing of a staged tree.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ratimo::setup {

// Makes `folder` and its missing parents (mode 0755), appending each one made, parents first.
// Returns the errno of a failing step, or 0.
int MakeFolders(const std::filesystem::path& folder, std::vector<std::filesystem::path>& made);

// Copies a regular file or a symbolic link to `to` through a fresh file beside it and a rename.
// Files get mode 0755 when the source is executable by its owner, 0644 otherwise.
int PlaceCopy(const std::filesystem::path& from, const std::filesystem::path& to);

// Regular files and symbolic links below `folder`, relative to it, sorted; folders are walked,
// links are not followed.
std::vector<std::filesystem::path> ListTree(const std::filesystem::path& folder);

// Removes a regular file or a symbolic link; a missing one is no failure, a folder is never
// touched. Returns the errno of a failure, or 0.
int RemoveEntry(const std::filesystem::path& path);

// The ancestors of `path` that do not exist, from the top down to `path`'s own folder.
std::vector<std::filesystem::path> MissingFolders(const std::filesystem::path& path);

}  // namespace ratimo::setup
