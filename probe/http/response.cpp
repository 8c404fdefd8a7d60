/*
 * Parses a response head into status, framing, HTML flag and keep-alive, and reads responses
 * incrementally from bytes in any split. Feed drives a state machine: the head is buffered in
 * line_ until its blank line and passed to HeadComplete, which picks the body state. Body or chunk
 * bytes then go to the sink, counted down in remaining_, while chunk-size, chunk-end and trailer
 * lines are buffered and passed to ChunkLine. Feed stops after each complete response and reports
 * the bytes it used, and Closed resets every state.
 */
#include "probe/http/response.h"

#include <algorithm>
#include <charconv>

namespace ratimo::probe::http {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
// A chunk-size line above 2^56 is treated as malformed, even though the hex parse could hold
// values up to 2^64-1.
constexpr std::uint64_t kMaxChunkSize = std::uint64_t{1} << 56;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when the comma-separated list holds the token (any case).
bool HasToken(std::string_view list, std::string_view token) {
  // start may equal list.size(), so an empty item after a trailing comma is still checked; in
  // "keep-alive, close" the second item starts at 11 and trims to "close".
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (EqualsNoCase(Trim(list.substr(start, end - start)), token)) return true;
    start = end + 1;
  }
  return false;
}

// The last coding of a Transfer-Encoding list.
std::string_view LastToken(std::string_view list) {
  // Only the last coding decides chunked framing: "gzip, chunked" is chunked, while "chunked,
  // gzip" is not.
  const std::size_t comma = list.rfind(',');
  return Trim(comma == std::string_view::npos ? list : list.substr(comma + 1));
}

template <typename T>
bool ParseNumber(std::string_view digits, T& value, int base = 10) {
  if (digits.empty()) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // All of the text must be digits: "12abc" fails rather than reading 12, and a value too large
  // for T fails with result_out_of_range.
  return error == std::errc{} && end == digits.data() + digits.size();
}

}  // namespace

std::optional<ResponseHead> ParseHead(std::string_view block) {
  const std::size_t firstEnd = std::min(block.find("\r\n"), block.size());
  const std::string_view statusLine = block.substr(0, firstEnd);
  if (!statusLine.starts_with("HTTP/")) return std::nullopt;
  const std::size_t blank = statusLine.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string_view code = statusLine.substr(blank + 1, 3);
  ResponseHead head;
  // substr stops at the line's end, and the code must end the line or be followed by a space, so
  // "HTTP/1.1 20" and "HTTP/1.1 2000" are both rejected.
  if (code.size() != 3 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      (statusLine.size() > blank + 4 && statusLine[blank + 4] != ' '))
    return std::nullopt;
  ParseNumber(code, head.status);
  const bool http10 = statusLine.starts_with("HTTP/1.0");
  // Only a version starting with "HTTP/1.0" defaults to closing; any other version defaults to
  // keep-alive.
  head.keepAlive = !http10;

  std::optional<std::uint64_t> contentLength;
  bool chunked = false, otherCoding = false;
  for (std::size_t at = firstEnd + 2; at < block.size();) {
    const std::size_t end = std::min(block.find("\r\n", at), block.size());
    const std::string_view line = block.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;  // not a field: ignored
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "Content-Length")) {
      std::uint64_t length = 0;
      if (!ParseNumber(value, length) || (contentLength && *contentLength != length)) return std::nullopt;
      contentLength = length;
    } else if (EqualsNoCase(name, "Transfer-Encoding")) {
      chunked = EqualsNoCase(LastToken(value), "chunked");
      // A later Transfer-Encoding field overwrites the earlier field's result rather than adding
      // to it.
      otherCoding = !chunked && !EqualsNoCase(value, "identity");
    } else if (EqualsNoCase(name, "Content-Type")) {
      head.html = StartsNoCase(value, "text/html");
    } else if (EqualsNoCase(name, "Connection")) {
      // Fields are applied in order, so for HTTP/1.0 a later keep-alive field can undo an earlier
      // close.
      if (HasToken(value, "close")) head.keepAlive = false;
      else if (http10 && HasToken(value, "keep-alive")) head.keepAlive = true;
    }
  }

  // 204 and 304 come first, then chunked outranks Content-Length; with neither a coding nor a
  // length, framing stays kUntilClose.
  if (head.status == 204 || head.status == 304) {
    head.framing = Framing::kEmpty;
  } else if (chunked) {
    head.framing = Framing::kChunked;
  } else if (otherCoding) {
    head.framing = Framing::kUntilClose;
  } else if (contentLength) {
    head.contentLength = *contentLength;
    head.framing = *contentLength == 0 ? Framing::kEmpty : Framing::kLength;
  }
  // A body ended by the close can be followed by no further response, so keep-alive is cleared
  // even for HTTP/1.1.
  if (head.framing == Framing::kUntilClose) head.keepAlive = false;
  return head;
}

ResponseReader::Result ResponseReader::Feed(std::span<const std::uint8_t> bytes, Sink& sink) {
  const auto text = [&](std::size_t at, std::size_t n) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()) + at, n);
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t left = bytes.size() - at;
    switch (state_) {
      case State::kHead: {
        const std::size_t before = line_.size();
        line_.append(text(at, left));
        // The terminator may straddle two calls, so the search restarts three bytes before the new
        // text: with "\r\n\r" already buffered, a following "\n" completes it.
        const std::size_t end = line_.find(kHeadEnd, before < 3 ? 0 : before - 3);
        if (end == std::string::npos) {
          if (line_.size() > kMaxHead) return {Outcome::kMalformed, at};
          at = bytes.size();
          break;
        }
        // end is an offset into line_, which held `before` bytes from earlier calls; for example,
        // before 10 and end 12 means this call's head used 12 + 4 - 10 = 6 bytes.
        at += end + kHeadEnd.size() - before;
        // line_ keeps only the block without its blank line, as ParseHead expects; the bytes after
        // it stay in the span.
        line_.resize(end);
        bool complete = false, failed = false;
        if (!HeadComplete(sink, complete, failed)) return {failed ? Outcome::kMalformed : Outcome::kStopped, at};
        if (complete) return {Outcome::kComplete, at};
        // After an interim 1xx head the state stays kHead, and the loop reads the next head from
        // the remaining bytes.
        break;
      }
      case State::kBody:
      case State::kChunkData: {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, left));
        if (!sink.Body(bytes.subspan(at, n))) return {Outcome::kStopped, at + n};
        at += n;
        remaining_ -= n;
        if (remaining_ == 0) {
          if (state_ == State::kBody) {
            state_ = State::kHead;
            // The reader is back in kHead before it returns, so the caller can feed the rest of
            // the span as the next response.
            return {Outcome::kComplete, at};
          }
          state_ = State::kChunkEnd;
        }
        break;
      }
      case State::kUntilClose:
        if (!sink.Body(bytes.subspan(at))) return {Outcome::kStopped, bytes.size()};
        at = bytes.size();
        break;
      case State::kChunkSize:
      case State::kChunkEnd:
      case State::kTrailer: {
        const std::size_t newline = text(at, left).find('\n');
        const std::size_t take = newline == std::string_view::npos ? left : newline + 1;
        line_.append(text(at, take));
        at += take;
        if (line_.size() > kMaxChunkLine) return {Outcome::kMalformed, at};
        if (newline == std::string_view::npos) break;
        std::string line = std::move(line_);
        line_.clear();
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        bool complete = false;
        if (!ChunkLine(line, complete)) return {Outcome::kMalformed, at};
        if (complete) return {Outcome::kComplete, at};
        break;
      }
    }
  }
  return {Outcome::kMore, at};
}

bool ResponseReader::HeadComplete(Sink& sink, bool& complete, bool& failed) {
  const auto head = ParseHead(line_);
  line_.clear();
  if (!head) {
    failed = true;
    return false;
  }
  if (head->status >= 100 && head->status < 200) return true;  // interim: the real one follows
  if (!sink.Head(*head)) return false;
  switch (head->framing) {
    case Framing::kEmpty:
      complete = true;
      break;
    case Framing::kLength:
      remaining_ = head->contentLength;
      state_ = State::kBody;
      break;
    case Framing::kChunked:
      state_ = State::kChunkSize;
      break;
    case Framing::kUntilClose:
      state_ = State::kUntilClose;
      break;
  }
  return true;
}

bool ResponseReader::ChunkLine(std::string_view line, bool& complete) {
  switch (state_) {
    case State::kChunkSize: {
      // Chunk extensions after ';' are ignored; for example, "1A;x=y" gives a 26-byte chunk.
      const std::string_view digits = Trim(line.substr(0, line.find(';')));
      std::uint64_t size = 0;
      if (!ParseNumber(digits, size, 16) || size > kMaxChunkSize) return false;
      remaining_ = size;
      state_ = size == 0 ? State::kTrailer : State::kChunkData;
      return true;
    }
    case State::kChunkEnd:
      state_ = State::kChunkSize;
      // The line after chunk data must be empty; any other text makes the response malformed.
      return line.empty();
    case State::kTrailer:
      if (line.empty()) {
        state_ = State::kHead;
        complete = true;
      }
      return true;
    default:
      return false;
  }
}

ResponseReader::Outcome ResponseReader::Closed() {
  const State state = state_;
  state_ = State::kHead;
  remaining_ = 0;
  // Buffered text means a head or chunk line was cut off, which counts as malformed even in kHead.
  const bool buffered = !line_.empty();
  line_.clear();
  if (state == State::kUntilClose) return Outcome::kComplete;
  if (state == State::kHead && !buffered) return Outcome::kMore;
  return Outcome::kMalformed;
}

}  // namespace ratimo::probe::http
