// HTTP/1.1 responses as the test client reads them from one connection: the status line and
// the header fields it needs, then the body framed by Content-Length, chunked coding, or the
// connection's end. Bytes arrive in any split; every length is 64-bit and checked.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ratimo::probe::http {

enum class Framing {
  kEmpty,       // no body: Content-Length 0, 204, 304
  kLength,      // Content-Length bytes
  kChunked,     // Transfer-Encoding: chunked
  kUntilClose,  // neither: the body ends with the connection
};

struct ResponseHead {
  int status = 0;
  Framing framing = Framing::kUntilClose;
  std::uint64_t contentLength = 0;  // for kLength
  bool html = false;                // Content-Type text/html
  bool keepAlive = true;            // HTTP/1.1 without "Connection: close"
};

// The parsed head of a complete header block (status line up to the empty line, without it),
// nullopt when it is malformed: no "HTTP/" status line, a status that is not three digits, a
// Content-Length that is not a number, overflows or is given twice with different values.
std::optional<ResponseHead> ParseHead(std::string_view block);

class ResponseReader {
 public:
  static constexpr std::size_t kMaxHead = 16 * 1024;
  static constexpr std::size_t kMaxChunkLine = 1024;

  class Sink {
   public:
    virtual ~Sink() = default;
    // The final (non-1xx) head; false stops the reading.
    virtual bool Head(const ResponseHead& head) = 0;
    // Body bytes as they arrive (chunked coding removed); false stops the reading.
    virtual bool Body(std::span<const std::uint8_t> bytes) = 0;
  };

  enum class Outcome {
    kMore,       // all bytes taken, the response goes on
    kComplete,   // the response ended after `consumed` bytes; the reader waits for the next one
    kMalformed,  // not HTTP, or too long a head or chunk line
    kStopped,    // the sink said stop
  };
  struct Result {
    Outcome outcome;
    std::size_t consumed;
  };

  // Reads until the current response completes or the bytes run out.
  Result Feed(std::span<const std::uint8_t> bytes, Sink& sink);
  // The peer closed the connection: kComplete when that ends a body read to the close, kMore
  // when no response was under way, kMalformed when one was cut short.
  Outcome Closed();

 private:
  enum class State { kHead, kBody, kChunkSize, kChunkData, kChunkEnd, kTrailer, kUntilClose };
  bool HeadComplete(Sink& sink, bool& complete, bool& failed);
  bool ChunkLine(std::string_view line, bool& complete);

  State state_ = State::kHead;
  std::string line_;             // head block, or the current chunk-size/trailer line
  std::uint64_t remaining_ = 0;  // of the body or the current chunk
};

}  // namespace ratimo::probe::http
