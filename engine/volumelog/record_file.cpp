/*
 * Writes and reads the record file: a little-endian count (two bytes, or 0xFFFF and four bytes),
 * then per record 32 fixed bytes and a length-prefixed name. Names are written in Windows-1252 and
 * may be read in that form or as UTF-16 after a marker. Reading goes through a cursor that reports
 * short input, and a decode failure returns an ArchiveErrorCause instead of records.
 */
#include "engine/volumelog/record_file.h"

#include <cstdint>
#include <optional>

#include "platform/cp1252.h"

namespace ratimo {
namespace {

// Escapes of the count and the length fields.
constexpr std::uint16_t kWideCount = 0xFFFF;
constexpr std::uint8_t kWideLength = 0xFF;
// 0xFFFE in the two-byte field announces UTF-16 units instead of giving a length.
constexpr std::uint16_t kUtf16Marker = 0xFFFE;
constexpr std::uint16_t kLongLength = 0xFFFF;
// start, duration, rx bytes, tx bytes.
constexpr std::size_t kFixedRecordBytes = 32;
// The fixed part and a one-byte empty name.
constexpr std::size_t kSmallestRecordBytes = kFixedRecordBytes + 1;

// Writes the least significant byte first, as many bytes as asked.
void PutLe(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Examples: length 10 takes one byte, and 300 takes FF, then 2C 01. 0xFFFE itself would read as
// the UTF-16 marker, so it and larger lengths take FF, FF FF and four bytes.
void PutLength(std::string& out, std::size_t length) {
  if (length < kWideLength) {
    PutLe(out, length, 1);
  } else if (length < kUtf16Marker) {
    PutLe(out, kWideLength, 1);
    PutLe(out, length, 2);
  } else {
    PutLe(out, kWideLength, 1);
    PutLe(out, kLongLength, 2);
    PutLe(out, length, 4);
  }
}

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Left() const { return bytes_.size() - at_; }

  std::optional<std::uint64_t> Le(int bytes) {
    if (Left() < static_cast<std::size_t>(bytes)) return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    at_ += bytes;
    return value;
  }

  // Callers check Left() before taking.
  std::string_view Take(std::size_t count) {
    std::string_view taken = bytes_.substr(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

struct NameLength {
  std::uint32_t length;
  bool utf16;
};

// The three escape forms; after the UTF-16 marker the length repeats in the same forms.
std::variant<NameLength, ArchiveErrorCause> ReadNameLength(Reader& in) {
  bool utf16 = false;
  // Example: FF FE FF 05 sets the UTF-16 flag in the first round and reads length 5 in the second,
  // so 10 bytes follow. A second marker is taken as a plain length.
  for (int round = 0; round < 2; ++round) {
    auto small = in.Le(1);
    if (!small) return ArchiveErrorCause::kEndOfFile;
    if (*small < kWideLength) return NameLength{static_cast<std::uint32_t>(*small), utf16};
    auto wide = in.Le(2);
    if (!wide) return ArchiveErrorCause::kEndOfFile;
    if (*wide == kUtf16Marker && !utf16) {
      utf16 = true;
      continue;
    }
    if (*wide < kLongLength) return NameLength{static_cast<std::uint32_t>(*wide), utf16};
    auto longer = in.Le(4);
    if (!longer) return ArchiveErrorCause::kEndOfFile;
    return NameLength{static_cast<std::uint32_t>(*longer), utf16};
  }
  return ArchiveErrorCause::kBadFormat;  // not reached: the second round always returns
}

std::variant<std::string, ArchiveErrorCause> ReadName(Reader& in) {
  auto header = ReadNameLength(in);
  if (auto* cause = std::get_if<ArchiveErrorCause>(&header)) return *cause;
  const NameLength name = std::get<NameLength>(header);
  const std::uint64_t bytes = std::uint64_t{name.length} * (name.utf16 ? 2 : 1);
  // A length beyond the remaining bytes is a format error rather than end of file.
  if (bytes > in.Left()) return ArchiveErrorCause::kBadFormat;
  std::string_view raw = in.Take(static_cast<std::size_t>(bytes));
  if (!name.utf16) return Cp1252ToUtf8(raw);
  // Each unit is two bytes, low byte first.
  std::u16string units(name.length, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                     (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
  // Wide names are taken into the code page, as every name is stored in it.
  return StoredName(Utf16ToUtf8(units));
}

}  // namespace

// Gives the name as it reads back after being written in the code page.
std::string StoredName(std::string_view utf8) { return Cp1252ToUtf8(Utf8ToCp1252(utf8)); }

std::string EncodeRecords(const RecordList& records) {
  std::string out;
  // Six bytes cover the widest count; each record is estimated at its minimum plus 16 name bytes.
  out.reserve(6 + records.size() * (kSmallestRecordBytes + 16));
  // A count of exactly 0xFFFF must take the wide form, since 0xFFFF in two bytes means that four
  // bytes follow.
  if (records.size() < kWideCount) {
    PutLe(out, records.size(), 2);
  } else {
    PutLe(out, kWideCount, 2);
    PutLe(out, records.size(), 4);
  }
  for (const CConnectionInfo& record : records) {
    PutLe(out, static_cast<std::uint64_t>(record.start), 8);
    PutLe(out, static_cast<std::uint64_t>(record.duration), 8);
    PutLe(out, record.rxBytes, 8);
    PutLe(out, record.txBytes, 8);
    const std::string name = Utf8ToCp1252(record.name);
    PutLength(out, name.size());
    out += name;
  }
  return out;
}

std::variant<RecordList, ArchiveErrorCause> DecodeRecords(std::string_view bytes) {
  Reader in(bytes);
  auto count = in.Le(2);
  if (!count) return ArchiveErrorCause::kEndOfFile;
  if (*count == kWideCount) {
    count = in.Le(4);
    if (!count) return ArchiveErrorCause::kEndOfFile;
  }
  // Each record takes at least 33 bytes, so a count above remaining bytes / 33 cannot be met. The
  // check comes before reserve so a damaged count does not allocate. Example: 100 bytes left allow
  // 3 records.
  if (*count > in.Left() / kSmallestRecordBytes) return ArchiveErrorCause::kBadFormat;

  RecordList records;
  records.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) {
    CConnectionInfo record;
    auto start = in.Le(8);
    auto duration = in.Le(8);
    auto rx = in.Le(8);
    auto tx = in.Le(8);
    if (!start || !duration || !rx || !tx) return ArchiveErrorCause::kEndOfFile;
    // The casts restore the bit pattern that EncodeRecords wrote.
    record.start = static_cast<std::int64_t>(*start);
    record.duration = static_cast<std::int64_t>(*duration);
    record.rxBytes = *rx;
    record.txBytes = *tx;
    auto name = ReadName(in);
    if (auto* cause = std::get_if<ArchiveErrorCause>(&name)) return *cause;
    record.name = std::move(std::get<std::string>(name));
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace ratimo
