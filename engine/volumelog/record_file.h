// The data file "Ratmon.dat": a record count and the records, little-endian, no header.
// Names are Windows-1252 on disk and UTF-8 in memory.
#pragma once
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/connection_info.h"
#include "engine/volumelog/file_error.h"

namespace ratimo {

using RecordList = std::vector<CConnectionInfo>;

std::string EncodeRecords(const RecordList& records);

// The records, or why the bytes are not a record list (a truncated field: end of file; a
// count or length larger than the bytes left: bad format). Nothing is allocated for a count
// or length before it is checked against the bytes left. Bytes after the last record are
// ignored, as the format has no length of its own.
std::variant<RecordList, ArchiveErrorCause> DecodeRecords(std::string_view bytes);

// The name as it reads back after a save: characters outside Windows-1252 become '?'.
std::string StoredName(std::string_view utf8);

}  // namespace ratimo
