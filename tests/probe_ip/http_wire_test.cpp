// The HTTP client's text rules: URLs, document names, links, requests and responses.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "probe/http/document_name.h"
#include "probe/http/link_scan.h"
#include "probe/http/request.h"
#include "probe/http/response.h"
#include "probe/http/status.h"
#include "probe/http/url.h"

namespace ratimo::probe::http {
namespace {

// As the cases expect, the scheme is optional and the port defaults to 80. The file starts at the
// first path segment containing a dot, and the directory is everything before that segment's
// slash; a path with no dot is all directory, trailing slash included. A port that is not a number
// also falls back to 80.
TEST(HttpUrl, HostPortDirectoryAndFile) {
  const struct {
    const char* url;
    const char* host;
    std::uint16_t port;
    const char* directory;
    const char* file;
  } cases[] = {
      {"http://h/test/index.htm", "h", 80, "test", "index.htm"},
      {"h:8080/index.htm", "h", 8080, "", "index.htm"},
      {"h/test/", "h", 80, "test/", ""},
      {"http://www.test", "www.test", 80, "", ""},
      {"h/a/b/c.gif", "h", 80, "a/b", "c.gif"},
      {"h/a.b/c", "h", 80, "", "a.b/c"},
      {"h:x/index.htm", "h", 80, "", "index.htm"},
      {"h/cgi/report.php?id=1", "h", 80, "cgi", "report.php?id=1"},
      // Only a ":" before the first "/" starts a port.
      {"h/path:with/colon.htm", "h", 80, "path:with", "colon.htm"},
      {"http://h/x.php?u=http://o:81/a", "h", 80, "", "x.php?u=http://o:81/a"},
  };
  for (const auto& c : cases) {
    const auto url = ParseUrl(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->directory, c.directory) << c.url;
    EXPECT_EQ(url->file, c.file) << c.url;
  }
}

// Refused: an empty host, a port of 0 or above 65535, a space or CR LF in the path, and an
// overlong URL.
TEST(HttpUrl, Unusable) {
  for (const std::string& url : {std::string(""), std::string("http://"), std::string(":80/x"), std::string("h:0/x"),
                                std::string("h:70000/"), std::string("h/a b.htm"), std::string("h/x\r\nHost: y"),
                                std::string("h/") + std::string(259, 'a')}) {
    EXPECT_FALSE(ParseUrl(url)) << url;
  }
  // "h/" plus 258 letters is 260 characters and is accepted; one more letter is refused above.
  EXPECT_TRUE(ParseUrl("h/" + std::string(258, 'a')));
}

TEST(HttpUrl, DottedQuad) {
  const auto address = DottedQuad("10.77.0.9");
  ASSERT_TRUE(address);
  EXPECT_EQ(*address, inet_addr("10.77.0.9"));
  // Refused: three parts, a part above 255, a four-digit part, an empty part, letters, a trailing
  // dot and host names.
  for (const char* host : {"10.77.0", "10.77.0.256", "10.77.0.0009", "10.77..9", "a.b.c.d", "10.77.0.9.", "www.test"})
    EXPECT_FALSE(DottedQuad(host)) << host;
}

// The target joins directory and name with one slash, not doubling a trailing one, adds a leading
// "/" and writes each space as %20; the file keeps the name as given.
TEST(HttpDocumentName, TargetsAndFiles) {
  const struct {
    const char* directory;
    const char* name;
    const char* target;
    const char* file;
  } cases[] = {
      {"", "index.htm", "/index.htm", "index.htm"},
      {"test", "index.htm", "/test/index.htm", "index.htm"},
      {"test/", "index.htm", "/test/index.htm", "index.htm"},
      {"test", "pics/a.gif", "/test/pics/a.gif", "pics/a.gif"},
      {"test", "pics/deep/b c.gif", "/test/pics/deep/b%20c.gif", "pics/deep/b c.gif"},
      {"test", "my pic.gif", "/test/my%20pic.gif", "my pic.gif"},
      {"", "a..b.gif", "/a..b.gif", "a..b.gif"},
  };
  for (const auto& c : cases) {
    const auto name = NameDocument(c.directory, c.name);
    ASSERT_TRUE(name) << c.name;
    EXPECT_EQ(name->target, c.target) << c.name;
    EXPECT_EQ(name->file, c.file) << c.name;
  }
  // Refused: an empty or 260-character name, "." or ".." as a whole segment anywhere, CR or LF, a
  // leading or trailing slash, and an empty segment. Dots inside a segment, as in a..b.gif, are
  // allowed.
  for (const std::string& bad :
       {std::string(""), std::string(".."), std::string("../x.gif"), std::string("a/../../x"), std::string("x/.."),
        std::string("a\r\nb.gif"), std::string("a\nb"), std::string("/"), std::string("."), std::string(260, 'a'),
        std::string("/logo.gif"), std::string("pics/"), std::string("a//b.gif"), std::string("./a.gif")}) {
    EXPECT_FALSE(NameDocument("test", bad)) << bad;
  }
}

TEST(HttpLinks, CompleteUrlsAreNotFetchedHere) {
  EXPECT_TRUE(IsCompleteUrl("http://other/x.gif"));
  EXPECT_TRUE(IsCompleteUrl("HTTPS://other/x.gif"));
  EXPECT_FALSE(IsCompleteUrl("pics/x.gif"));
  EXPECT_FALSE(IsCompleteUrl("x.php?u=http://o/"));
}

TEST(HttpLinks, PatternOrderThenPageOrder) {
  const std::string page =
      "<body background=\"bg.gif\"><img src=\"a.gif\"> <img SRC=\"b.gif\"><img src=\"a.gif\">"
      "<img src='single.gif'><img\nsrc=\"newline.gif\"> <img src=\"" + std::string(300, 'x') + "\">"
      "<img src=\"unterminated";
  // All img src values come before the body background, each group in page order with repeats
  // kept. SRC matches in any case, but the single-quoted value, the one after a newline, the
  // 300-character value and the unterminated one are not returned.
  const std::vector<std::string> expected{"a.gif", "a.gif", "b.gif", "bg.gif"};
  EXPECT_EQ(ScanLinks(page), expected);
}

TEST(HttpRequest, GetAndPostBytes) {
  EXPECT_EQ(GetRequest("/test/index.htm", "Probe/1.0", "www.test"),
            "GET /test/index.htm HTTP/1.1\r\nUser-Agent: Probe/1.0\r\nHost: www.test\r\n\r\n");
  // CR and LF are dropped from the user agent, so a value cannot start a header line of its own.
  EXPECT_EQ(GetRequest("/", "bad\r\nX: y", "h"), "GET / HTTP/1.1\r\nUser-Agent: badX: y\r\nHost: h\r\n\r\n");
  const std::string body = ReportBody("code=E1234", "<r/>");
  EXPECT_EQ(body, "code=E1234\r\n<r/>");
  EXPECT_EQ(ReportBody(nullptr, "<r/>"), "\r\n<r/>");
  // Content-Length is the body's byte count: 10 for code=E1234, 2 for CR LF and 4 for <r/>, 16 in
  // all.
  EXPECT_EQ(PostRequest("/upload/", "A", "h", body),
            "POST /upload/ HTTP/1.1\r\nContent-Type: text/xml\r\nContent-Length: 16\r\nUser-Agent: A\r\n"
            "Host: h\r\n\r\ncode=E1234\r\n<r/>");
}

TEST(HttpProgress, PercentInTheHighWord) {
  // The low word is 2 in each case and the high word holds the percent done: 100 of 200 gives 50,
  // and a total of 0 counts as 100.
  EXPECT_EQ(ProgressStatus(0, 200), 2);
  EXPECT_EQ(ProgressStatus(100, 200), 50 << 16 | 2);
  EXPECT_EQ(ProgressStatus(200, 200), 100 << 16 | 2);
  EXPECT_EQ(ProgressStatus(0, 0), 100 << 16 | 2);
  // 3·2^60 times 100 exceeds 2^64, so multiplying in 64 bits before dividing would wrap; the
  // expected 75 rules that out.
  EXPECT_EQ(ProgressStatus(std::uint64_t{3} << 60, std::uint64_t{4} << 60), 75 << 16 | 2) << "no 64-bit overflow";
}

TEST(HttpHead, FieldsInAnyCase) {
  // Field names match in any case, spaces around the length are trimmed, and Text/HTML with
  // parameters still counts as html. HTTP/1.1 keeps the connection by default.
  const auto head = ParseHead("HTTP/1.1 200 OK\r\ncontent-LENGTH:  1234 \r\nCONTENT-TYPE: Text/HTML; charset=utf-8");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->framing, Framing::kLength);
  EXPECT_EQ(head->contentLength, 1234u);
  EXPECT_TRUE(head->html);
  EXPECT_TRUE(head->keepAlive);
}

// No body for a zero length, or for 204 and 304 whatever the length. Chunked, in any case, wins
// over Content-Length. An unknown coding or no length means reading until the close, which cannot
// keep the connection. A close token anywhere in Connection ends keep-alive, and HTTP/1.0 keeps it
// only when asked.
TEST(HttpHead, Framing) {
  const struct {
    const char* block;
    Framing framing;
    bool keepAlive;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 0", Framing::kEmpty, true},
      {"HTTP/1.1 204 No Content", Framing::kEmpty, true},
      {"HTTP/1.1 304 Not Modified\r\nContent-Length: 50", Framing::kEmpty, true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551615", Framing::kLength, true},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\nContent-Length: 5", Framing::kChunked, true},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip", Framing::kUntilClose, false},
      {"HTTP/1.1 200 OK", Framing::kUntilClose, false},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: Keep-Alive, CLOSE", Framing::kLength, false},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5", Framing::kLength, false},
      {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nconnection: keep-alive", Framing::kLength, true},
  };
  for (const auto& c : cases) {
    const auto head = ParseHead(c.block);
    ASSERT_TRUE(head) << c.block;
    EXPECT_EQ(head->framing, c.framing) << c.block;
    EXPECT_EQ(head->keepAlive, c.keepAlive) << c.block;
  }
}

TEST(HttpHead, Malformed) {
  // Refused: a status that is not three digits, a negative length, a length with trailing
  // characters, 2^64 (one above the largest accepted), and two differing Content-Length fields.
  // Identical repeats pass below.
  for (const char* block : {"", "ICY 200 OK", "HTTP/1.1", "HTTP/1.1 2000 OK", "HTTP/1.1 20 OK", "HTTP/1.1 abc",
                            "HTTP/1.1 200 OK\r\nContent-Length: -1", "HTTP/1.1 200 OK\r\nContent-Length: 1x",
                            "HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616",
                            "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6"})
    EXPECT_FALSE(ParseHead(block)) << block;
  EXPECT_TRUE(ParseHead("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5"));
}

// Collects what the reader hands over.
struct Collected : ResponseReader::Sink {
  std::vector<int> statuses;
  std::string body;
  bool Head(const ResponseHead& head) override {
    statuses.push_back(head.status);
    return true;
  }
  bool Body(std::span<const std::uint8_t> bytes) override {
    body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  }
};

// A view over the text's bytes with no copy, so the text must outlive the span.
std::span<const std::uint8_t> Span(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Feeds the response in pieces of `step` bytes; returns the body and whether it completed
// exactly at the end of the text.
struct Read {
  std::vector<int> statuses;
  std::string body;
  ResponseReader::Outcome last;
};
// A piece the reader does not fully consume is offered again from where it stopped. Any result
// other than kMore before the text's end becomes kStopped, so kComplete comes back only when the
// response ends exactly at the last byte.
Read ReadInSteps(std::string_view response, std::size_t step) {
  ResponseReader reader;
  Collected sink;
  auto last = ResponseReader::Outcome::kMore;
  for (std::size_t at = 0; at < response.size();) {
    const std::size_t n = std::min(step, response.size() - at);
    const auto result = reader.Feed(Span(response.substr(at, n)), sink);
    at += result.consumed;
    last = result.outcome;
    if (last != ResponseReader::Outcome::kMore && at != response.size()) return {sink.statuses, sink.body, ResponseReader::Outcome::kStopped};
    if (last == ResponseReader::Outcome::kMalformed) break;
  }
  return {sink.statuses, sink.body, last};
}

// In the chunked case the extension after ";" and the trailer field are skipped, "A" is hex for 10
// data bytes, and bare LF line ends are accepted too.
TEST(HttpReader, BodiesInEverySplit) {
  const struct {
    const char* what;
    std::string response;
    std::string body;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\nhello world", "hello world"},
      {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;ext=1\r\n \r\n"
                  "A\r\n0123456789\r\n0\r\nTrailer: x\r\n\r\n", "hello 0123456789"},
      {"chunked LF only", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\nabc\n0\n\n", "abc"},
      {"interim first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", "ok"},
  };
  for (const auto& c : cases) {
    // Every piece size from one byte to the whole response, so each boundary falls inside every
    // token.
    for (std::size_t step = 1; step <= c.response.size(); ++step) {
      const auto read = ReadInSteps(c.response, step);
      ASSERT_EQ(read.last, ResponseReader::Outcome::kComplete) << c.what << " step " << step;
      EXPECT_EQ(read.body, c.body) << c.what << " step " << step;
      // The 100 Continue head never reaches the sink; only the final 200 does.
      EXPECT_EQ(read.statuses, std::vector<int>{200}) << c.what;
    }
  }
}

TEST(HttpReader, ReadToTheClose) {
  ResponseReader reader;
  Collected sink;
  EXPECT_EQ(reader.Closed(), ResponseReader::Outcome::kMore) << "closed between responses";
  const std::string response = "HTTP/1.1 200 OK\r\n\r\nall of it";
  EXPECT_EQ(reader.Feed(Span(response), sink).outcome, ResponseReader::Outcome::kMore);
  // With no length and no chunking, the body ends only when the connection does, so Closed
  // completes it.
  EXPECT_EQ(reader.Closed(), ResponseReader::Outcome::kComplete);
  EXPECT_EQ(sink.body, "all of it");

  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort";
  EXPECT_EQ(reader.Feed(Span(cut), sink).outcome, ResponseReader::Outcome::kMore);
  EXPECT_EQ(reader.Closed(), ResponseReader::Outcome::kMalformed) << "a body cut short is no document";
  EXPECT_EQ(reader.Feed(Span("HTTP/1.1 2"), sink).outcome, ResponseReader::Outcome::kMore);
  EXPECT_EQ(reader.Closed(), ResponseReader::Outcome::kMalformed) << "a head cut short";
}

TEST(HttpReader, NextResponseOnTheSameConnection) {
  ResponseReader reader;
  Collected sink;
  const std::string two = "HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nnoHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  auto result = reader.Feed(Span(two), sink);
  EXPECT_EQ(result.outcome, ResponseReader::Outcome::kComplete);
  // Feed stops at the end of the first response and reports how far it got, so the caller hands
  // the rest back in.
  EXPECT_EQ(result.consumed, two.find("HTTP/1.1 200"));
  result = reader.Feed(Span(two).subspan(result.consumed), sink);
  EXPECT_EQ(result.outcome, ResponseReader::Outcome::kComplete);
  EXPECT_EQ(sink.statuses, (std::vector<int>{404, 200}));
  EXPECT_EQ(sink.body, "nook");
}

// Each error shows within a single Feed: a first line that is not HTTP, a chunk size that is not
// hex or has 17 hex digits (more than 64 bits), chunk data not followed by CR LF, and a chunk line
// or head that never ends.
TEST(HttpReader, Malformed) {
  const struct {
    const char* what;
    std::string response;
  } cases[] = {
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n"},
      {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"},
      {"chunk size overflows", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFF\r\n"},
      {"chunk without its CR LF", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY\r\n"},
      {"endless chunk line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '1')},
      {"endless head", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'x')},
  };
  for (const auto& c : cases) {
    ResponseReader reader;
    Collected sink;
    EXPECT_EQ(reader.Feed(Span(c.response), sink).outcome, ResponseReader::Outcome::kMalformed) << c.what;
  }
}

}  // namespace
}  // namespace ratimo::probe::http
