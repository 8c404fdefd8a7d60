#include "service/files/atomic_file.h"

#include "platform/atomic_file.h"

namespace ratimo {

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view text) {
  std::error_code ignored;  // a folder that cannot be made shows in the write that follows
  std::filesystem::create_directories(path.parent_path(), ignored);
  return ReplaceFile(path, text, Durability::kDurable) == 0;
}

}  // namespace ratimo
