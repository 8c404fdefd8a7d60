#include "probe/ip/dns_message.h"

#include <cctype>
#include <cstring>

#include "probe/wire/bytes.h"

namespace ratimo::probe::dns {
namespace {

using wire::Get16;

constexpr std::uint8_t kPointerTag = 0xC0;
constexpr std::size_t kRecordFixed = 10;        // type, class, ttl, data length
constexpr std::size_t kRecordDataLength = 8;    // offset of the data length in the fixed part

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeQuery(std::string_view host, std::uint16_t id) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // the root label is implied
  if (host.empty() || host.size() > kMaxName) return std::nullopt;
  std::vector<std::uint8_t> query(kHeaderSize, 0);
  wire::Put16(query, kId, id);
  wire::Put16(query, kFlags, kRecursionDesired);
  wire::Put16(query, kQuestionCount, 1);
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::size_t length = dot - start;
    if (length == 0 || length > kMaxLabel) return std::nullopt;
    query.push_back(static_cast<std::uint8_t>(length));
    query.insert(query.end(), host.begin() + static_cast<std::ptrdiff_t>(start),
                 host.begin() + static_cast<std::ptrdiff_t>(dot));
    start = dot + 1;
  }
  query.insert(query.end(), {0, 0, kTypeA, 0, kClassIn});
  return query;
}

std::optional<std::size_t> SkipName(std::span<const std::uint8_t> message, std::size_t at) {
  std::optional<std::size_t> end;  // set at the first pointer: the name's own bytes stop there
  std::size_t spelled = 0;
  for (std::size_t cursor = at;;) {
    if (cursor >= message.size()) return std::nullopt;
    const std::uint8_t length = message[cursor];
    if (length == 0) return end ? end : cursor + 1;
    if ((length & kPointerTag) == kPointerTag) {
      if (cursor + 1 >= message.size()) return std::nullopt;
      const std::size_t target = Get16(message, cursor) & 0x3FFF;
      if (target >= cursor) return std::nullopt;  // only backwards: no loops, always ends
      if (!end) end = cursor + 2;
      cursor = target;
      continue;
    }
    if (length & kPointerTag) return std::nullopt;  // 0x40 and 0x80: reserved label types
    spelled += length + 1u;
    if (spelled > kMaxName) return std::nullopt;
    cursor += length + 1u;
  }
}

namespace {

// Whether a message that holds at least the query's bytes asks exactly its one question. Our
// question is always the first name of the message, so a server echoes it spelled out; length
// bytes (at most 63) and the type and class bytes are untouched by the case folding.
bool AsksOurQuestion(std::span<const std::uint8_t> message, std::span<const std::uint8_t> query) {
  if (Get16(message, kQuestionCount) != 1) return false;
  for (std::size_t i = kHeaderSize; i < query.size(); ++i)
    if (std::tolower(message[i]) != std::tolower(query[i])) return false;
  return true;
}

}  // namespace

Reply DecodeReply(std::span<const std::uint8_t> message, std::span<const std::uint8_t> query) {
  if (message.size() < kHeaderSize || query.size() <= kHeaderSize || Get16(message, kId) != Get16(query, kId))
    return {};
  Reply reply{ReplyKind::kNoAddress, 0};
  if (message.size() < query.size()) return reply;  // ours, but cut short
  if (!AsksOurQuestion(message, query)) return {};
  const std::uint16_t flags = Get16(message, kFlags);
  const std::uint16_t answers = Get16(message, kAnswerCount);
  if (!(flags & kResponse) || (flags & kResponseCodeMask) != 0 || answers == 0) return reply;

  std::size_t at = query.size();  // just after the question, which is the query's own
  for (std::uint16_t a = 0; a < answers; ++a) {
    const auto fixed = SkipName(message, at);
    if (!fixed || *fixed + kRecordFixed > message.size()) return reply;
    const std::uint16_t type = Get16(message, *fixed);
    const std::uint16_t klass = Get16(message, *fixed + 2);
    const std::size_t dataLength = Get16(message, *fixed + kRecordDataLength);
    const std::size_t data = *fixed + kRecordFixed;
    if (data + dataLength > message.size()) return reply;
    if (type == kTypeA && klass == kClassIn && dataLength == 4) {
      reply.kind = ReplyKind::kAddress;
      std::memcpy(&reply.address, message.data() + data, 4);
      return reply;
    }
    at = data + dataLength;
  }
  return reply;
}

}  // namespace ratimo::probe::dns
