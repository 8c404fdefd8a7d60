/*
 * Checks that a path, with symbolic links resolved, and its folder are owned by root and writable
 * by neither group nor others, and reports the first problem in German.
 */
#include "platform/inproc/root_only_file.h"

#include <sys/stat.h>

#include <cstring>

namespace ratimo {
namespace {

bool Check(const std::filesystem::path& path, std::string& why) {
  struct stat info {};
  // stat follows symbolic links. errno is read right after the call fails.
  if (stat(path.c_str(), &info) != 0) {
    why = "\"" + path.string() + "\" ist nicht zu prüfen (" + std::strerror(errno) + ").";
    return false;
  }
  if (info.st_uid != 0) {
    why = "\"" + path.string() + "\" gehört nicht root.";
    return false;
  }
  // Only the group and other write bits matter; root's own write bit is allowed.
  if (info.st_mode & (S_IWGRP | S_IWOTH)) {
    why = "\"" + path.string() + "\" ist für andere Benutzer als root beschreibbar.";
    return false;
  }
  return true;
}

}  // namespace

bool WritableByRootAlone(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  const auto real = std::filesystem::canonical(file, ec);
  if (ec) {
    why = "\"" + file.string() + "\" ist nicht zu finden (" + ec.message() + ").";
    return false;
  }
  // The folder counts too, because whoever can write it can rename another file into place. &&
  // stops at the first failure, so why names that one.
  return Check(real, why) && Check(real.parent_path(), why);
}

}  // namespace ratimo
