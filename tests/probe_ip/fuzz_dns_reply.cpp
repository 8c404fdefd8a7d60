// libFuzzer target: the DNS reply walk on any bytes stays inside them and never claims an
// address it did not read, nor one from a message that does not ask our question.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "probe/ip/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ratimo::probe::dns;
  const std::span<const std::uint8_t> message(data, size);
  static const std::vector<std::uint8_t> query = *EncodeQuery("www.test", kQueryId);
  const Reply reply = DecodeReply(message, query);
  if (reply.kind != ReplyKind::kOtherQuery && size < kHeaderSize) std::abort();
  // Our question, then at least a one-byte name, the fixed part and four address bytes.
  if (reply.kind == ReplyKind::kAddress && size < query.size() + 1 + 10 + 4) std::abort();
  for (std::size_t at = 0; at < size && at < 64; ++at)
    if (const auto end = SkipName(message, at); end && *end > size) std::abort();
  return 0;
}
