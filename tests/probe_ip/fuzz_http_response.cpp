// libFuzzer target: the response reader on any bytes, in any split, hands over no more body
// than arrived and agrees with itself whatever the split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "probe/http/response.h"

namespace {

struct Sink : ratimo::probe::http::ResponseReader::Sink {
  std::string body;
  int heads = 0;
  bool Head(const ratimo::probe::http::ResponseHead&) override {
    ++heads;
    return true;
  }
  bool Body(std::span<const std::uint8_t> bytes) override {
    body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
};

// Feeds the whole input in pieces of `step` bytes, responses one after another.
std::string ReadAll(std::span<const std::uint8_t> input, std::size_t step, int& heads) {
  using Outcome = ratimo::probe::http::ResponseReader::Outcome;
  ratimo::probe::http::ResponseReader reader;
  Sink sink;
  for (std::size_t at = 0; at < input.size();) {
    auto piece = input.subspan(at, std::min(step, input.size() - at));
    while (!piece.empty()) {
      const auto result = reader.Feed(piece, sink);
      if (result.consumed > piece.size()) std::abort();
      at += result.consumed;
      piece = piece.subspan(result.consumed);
      if (result.outcome == Outcome::kMalformed || result.outcome == Outcome::kStopped) {
        heads = sink.heads;
        return sink.body + "<malformed>";
      }
      if (result.outcome == Outcome::kMore) break;
    }
  }
  reader.Closed();
  heads = sink.heads;
  return sink.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t step = data[0] % 16 + 1;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  ratimo::probe::http::ParseHead(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
  int wholeHeads = 0, splitHeads = 0;
  const std::string whole = ReadAll(input, input.size() + 1, wholeHeads);
  const std::string split = ReadAll(input, step, splitHeads);
  if (whole != split || wholeHeads != splitHeads) std::abort();
  if (whole.size() > input.size() + 11) std::abort();
  return 0;
}
