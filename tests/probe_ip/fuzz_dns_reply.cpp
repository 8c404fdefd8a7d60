// libFuzzer target: the DNS reply walk on any bytes stays inside them and never claims an
// address it did not read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "probe/ip/dns_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ratimo::probe::dns;
  const std::span<const std::uint8_t> message(data, size);
  const Reply reply = DecodeReply(message, kQueryId);
  if (reply.kind != ReplyKind::kOtherQuery && size < kHeaderSize) std::abort();
  if (reply.kind == ReplyKind::kAddress && size < kHeaderSize + 4 + 10 + 2) std::abort();
  for (std::size_t at = 0; at < size && at < 64; ++at)
    if (const auto end = SkipName(message, at); end && *end > size) std::abort();
  return 0;
}
