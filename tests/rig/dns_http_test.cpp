// DNS and HTTP peers behind a TUN device: the path a user-space IP stack takes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "tests/rig/rig_fixture.h"

namespace ratimo::rig {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Ones' complement sum of big-endian 16-bit words with carries folded back in; the 20-byte header
// is summed as ten words. For example a sum of 0x2a4f3 folds to 0xa4f3 + 0x2 = 0xa4f5, and the
// result is its complement 0x5b0a.
std::uint16_t ipChecksum(const Bytes& header) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < header.size(); i += 2) sum += header[i] << 8 | header[i + 1];
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

// Appends v high byte first, as network byte order needs.
void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// An IPv4/UDP datagram carrying a DNS query for an A record (UDP checksum left out).
Bytes dnsQueryPacket(const char* from, const char* to, const std::string& name) {
  Bytes dns{0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0};
  for (std::size_t start = 0; start <= name.size();) {
    auto dot = std::min(name.find('.', start), name.size());
    dns.push_back(static_cast<std::uint8_t>(dot - start));
    dns.insert(dns.end(), name.begin() + static_cast<long>(start), name.begin() + static_cast<long>(dot));
    start = dot + 1;
  }
  // Zero root label closing the name, then the query type and class words.
  dns.insert(dns.end(), {0, 0, 1, 0, 1});
  Bytes packet{0x45, 0};
  put16(packet, static_cast<std::uint16_t>(20 + 8 + dns.size()));
  packet.insert(packet.end(), {0, 1, 0, 0, 64, 17, 0, 0});
  // Pads the header to 20 bytes, leaving the checksum and both address fields zero until they are
  // filled below.
  packet.resize(20);
  inet_pton(AF_INET, from, packet.data() + 12);
  inet_pton(AF_INET, to, packet.data() + 16);
  // The checksum is computed while its own field is still zero, then stored at bytes 10 and 11.
  auto sum = ipChecksum(packet);
  packet[10] = static_cast<std::uint8_t>(sum >> 8);
  packet[11] = static_cast<std::uint8_t>(sum);
  put16(packet, 40000);
  put16(packet, 53);
  put16(packet, static_cast<std::uint16_t>(8 + dns.size()));
  put16(packet, 0);
  packet.insert(packet.end(), dns.begin(), dns.end());
  return packet;
}

// The first A record of the DNS answer in an IPv4/UDP packet from port 53, or "".
std::string answeredAddress(const Bytes& packet) {
  // Needs at least the IP and UDP headers and protocol UDP; the IP header length comes from the
  // low nibble of the first byte.
  if (packet.size() < 28 || packet[9] != 17) return "";
  std::size_t ihl = (packet[0] & 0x0f) * 4u;
  // The source port must be 53 and a full 12-byte DNS header must follow.
  if (packet.size() < ihl + 8 + 12 || (packet[ihl] << 8 | packet[ihl + 1]) != 53) return "";
  const std::uint8_t* dns = packet.data() + ihl + 8;
  std::size_t size = packet.size() - ihl - 8;
  // Rejects a non-zero response code or an answer count of zero.
  if ((dns[3] & 0x0f) != 0 || (dns[6] << 8 | dns[7]) == 0) return "";
  std::size_t at = 12;
  while (at < size && dns[at] != 0) at += dns[at] + 1u;
  at += 5;                              // end of name, type, class
  // The answer needs 12 bytes before its 4-byte address, all inside the packet.
  if (at + 16 > size) return "";
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, dns + at + 12, text, sizeof text);  // pointer, type, class, ttl, length
  return text;
}

// One HTTP/1.1 exchange with Connection: close; returns the whole response.
std::string httpExchange(const char* address, const std::string& request) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(80);
  inet_pton(AF_INET, address, &to.sin_addr);
  // On failure the text "connect failed" becomes the response, so the test's checks print it.
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return "connect failed";
  }
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string response;
  char buffer[4096];
  // Reads until the peer closes; the Connection: close header in each request is what lets this
  // loop end.
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<size_t>(n));
  close(fd);
  return response;
}

class RigDnsHttp : public RigTest {
 protected:
  void SetUp() override {
    docroot_ = outputDir() / "www";
    std::filesystem::create_directories(docroot_);
    std::ofstream(docroot_ / "hello.txt") << "hello from the rig\n";
    lan_ = std::make_unique<Netns>(rig().netns("lan"));
    rig().tun(*lan_, "tun0", "10.77.0.1", "10.77.0.2");
    rig().dnsHttp("web", *lan_, "10.77.0.1", docroot_, {"www.rig.test=10.77.0.9"});
  }
  std::filesystem::path docroot_;
  std::unique_ptr<Netns> lan_;
};

TEST_F(RigDnsHttp, DnsmasqAnswersTestNameThroughTheTun) {
  int tun = openTun(*lan_, "tun0");
  auto query = dnsQueryPacket("10.77.0.2", "10.77.0.1", "www.rig.test");
  ASSERT_EQ(write(tun, query.data(), query.size()), static_cast<ssize_t>(query.size()));
  std::string address;
  // Other packets may come out of the tun before the answer; answeredAddress gives "" for them, so
  // up to 20 packets are read, each waited for at most 20 seconds.
  for (int packets = 0; address.empty() && packets < 20; ++packets) {
    pollfd pfd{tun, POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 20000), 1) << "no answer from dnsmasq";
    Bytes packet(2048);
    auto n = read(tun, packet.data(), packet.size());
    ASSERT_GT(n, 0);
    packet.resize(static_cast<size_t>(n));
    address = answeredAddress(packet);
  }
  close(tun);
  EXPECT_EQ(address, "10.77.0.9");
}

TEST_F(RigDnsHttp, LighttpdServesFilesAndStoresPosts) {
  auto in = lan_->enter();
  auto page = httpExchange("10.77.0.1", "GET /hello.txt HTTP/1.1\r\nHost: www.rig.test\r\nConnection: close\r\n\r\n");
  // rfind from position 0 can only match at the start, so this checks that the status line opens
  // the response.
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
  EXPECT_NE(page.find("\r\n\r\nhello from the rig\n"), std::string::npos) << page;

  // The literal is split so that "e" is not read as part of the \x9f escape; the body is 20 bytes,
  // and Content-Length below uses that byte count, not the character count.
  const std::string body = "line=1&text=Gr\xc3\xbc\xc3\x9f" "e\n";
  auto answer = httpExchange("10.77.0.1", "POST /upload/report?id=7 HTTP/1.1\r\nHost: www.rig.test\r\n"
                                          "Content-Type: application/x-www-form-urlencoded\r\n"
                                          "Content-Length: " + std::to_string(body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + body);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  // The stored post must keep the query string in its target and the body byte for byte.
  auto posts = rig().posts("web");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].target, "/upload/report?id=7");
  EXPECT_EQ(posts[0].body, body);
}

}  // namespace
}  // namespace ratimo::rig
