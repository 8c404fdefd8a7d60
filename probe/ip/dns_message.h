// DNS messages as the probe's resolver speaks them (RFC 1035): the one-question A query it
// sends and the walk over a reply that finds the first IPv4 address. Every read stays inside
// the bytes that arrived; a malformed reply yields no address.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ratimo::probe::dns {

inline constexpr std::size_t kId = 0;
inline constexpr std::size_t kFlags = 2;
inline constexpr std::size_t kQuestionCount = 4;
inline constexpr std::size_t kAnswerCount = 6;
inline constexpr std::size_t kHeaderSize = 12;

inline constexpr std::uint16_t kQueryId = 0x1234;
inline constexpr std::uint16_t kRecursionDesired = 0x0100;
inline constexpr std::uint16_t kResponse = 0x8000;
inline constexpr std::uint16_t kResponseCodeMask = 0x000F;
inline constexpr std::uint16_t kTypeA = 1;
inline constexpr std::uint16_t kTypeCname = 5;
inline constexpr std::uint16_t kClassIn = 1;

inline constexpr std::size_t kMaxName = 255;
inline constexpr std::size_t kMaxLabel = 63;
inline constexpr std::uint16_t kServerPort = 53;

// The query for host's A record with the given identifier; nullopt when the name is empty,
// longer than 255 characters or has an empty label or one over 63 characters.
std::optional<std::vector<std::uint8_t>> EncodeQuery(std::string_view host, std::uint16_t id);

enum class ReplyKind {
  kOtherQuery,  // not a reply to our query: another identifier or another question
  kNoAddress,   // ours, but an error, not a response, no A/IN answer, or malformed
  kAddress,
};

struct Reply {
  ReplyKind kind = ReplyKind::kOtherQuery;
  std::uint32_t address = 0;  // network byte order, as the four bytes arrived
};

// Walks a reply to `query` (as EncodeQuery built it): the identifier and the one question must be
// the query's own (names compared without regard to case), since the identifier is fixed and a
// stray reply for another name must not give its address; then response bit set, response code
// 0, at least one answer, and the first answer of type A and class IN with four data bytes gives
// the address.
Reply DecodeReply(std::span<const std::uint8_t> message, std::span<const std::uint8_t> query);

// The offset just after the (possibly compressed) name at `at`, or nullopt when the name runs
// past the message, uses a reserved label type, points anywhere but strictly backwards, or
// spells more than 255 characters.
std::optional<std::size_t> SkipName(std::span<const std::uint8_t> message, std::size_t at);

}  // namespace ratimo::probe::dns
