// The stack on a scripted link: IP input and output, the lifecycle, and the resolver against a
// scripted DNS server.
#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "probe/ip/dns_lookup.h"
#include "probe/ip/dns_message.h"
#include "probe/ip/ip_stack.h"
#include "tests/probe_ip/packets.h"

namespace ratimo::probe {
namespace {

using test::Bytes;

const std::uint32_t kOwn = test::Address("10.0.0.2");
const std::uint32_t kPeer = test::Address("10.0.0.1");
const std::uint32_t kDns1 = test::Address("10.0.0.53");
const std::uint32_t kDns2 = test::Address("10.0.0.54");

// Records what the stack sends and on which thread; a scripted peer may answer through the
// stack's input (held until the sending thread lets the stack's lock go, so calling it here with
// that lock held is fine).
class ScriptedLink final : public IpSessionSender {
 public:
  explicit ScriptedLink(IpStack& stack) : stack_(stack) {}
  std::function<std::vector<Bytes>(const Bytes&)> peer;

  int SendDatagram(std::span<const std::uint8_t> datagram) override {
    Bytes copy(datagram.begin(), datagram.end());
    {
      std::lock_guard lock(mutex_);
      sent_.push_back(copy);
      senders_.push_back(std::this_thread::get_id());
    }
    changed_.notify_all();
    if (peer)
      for (const Bytes& answer : peer(copy)) stack_.Input(answer);
    return 0;
  }

  // Waits (bounded, so a broken stack fails instead of hanging) for a sent datagram.
  std::optional<Bytes> WaitFor(const std::function<bool(const Bytes&)>& match) {
    std::unique_lock lock(mutex_);
    std::optional<Bytes> found;
    changed_.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const Bytes& d : sent_)
        if (match(d)) found = d;
      return found.has_value();
    });
    return found;
  }

  std::size_t Count(const std::function<bool(const Bytes&)>& match) {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(sent_.begin(), sent_.end(), match));
  }

  // The threads that sent the matching datagrams.
  std::vector<std::thread::id> Senders(const std::function<bool(const Bytes&)>& match) {
    std::lock_guard lock(mutex_);
    std::vector<std::thread::id> threads;
    for (std::size_t i = 0; i < sent_.size(); ++i)
      if (match(sent_[i])) threads.push_back(senders_[i]);
    return threads;
  }

 private:
  IpStack& stack_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Bytes> sent_;
  std::vector<std::thread::id> senders_;
};

bool IsEchoReply(const Bytes& d, std::uint16_t sequence) {
  return test::Protocol(d) == 1 && test::Transport(d)[0] == 0 && test::Get16(test::Transport(d), 6) == sequence;
}

class IpStackTest : public ::testing::Test {
 protected:
  IpStack::Config Config(std::uint32_t dns1 = 0, std::uint32_t dns2 = 0) {
    return {kOwn, test::Address("255.255.255.255"), kPeer, dns1, dns2};
  }
  IpStack stack_;
  ScriptedLink link_{stack_};
};

TEST_F(IpStackTest, EchoRequestGetsItsReplyThroughTheLink) {
  ASSERT_EQ(stack_.Init(Config(), link_), 1);
  stack_.Input(test::EchoRequest(kPeer, kOwn, 1, 1400));
  const auto reply = link_.WaitFor([](const Bytes& d) { return IsEchoReply(d, 1); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->size(), 20u + 8 + 1400);
  EXPECT_EQ(test::Destination(*reply), kPeer);
  EXPECT_EQ(stack_.Stats().delivered, 1u);
}

// The answer leaves before Input returns, from the thread that handed the request over (the
// link's receive thread in the probe): no hand-off to another thread per datagram.
TEST_F(IpStackTest, ADatagramEntersOnTheThreadThatHandsItOver) {
  ASSERT_EQ(stack_.Init(Config(), link_), 1);
  std::vector<std::thread::id> handedOver;
  for (std::uint16_t sequence = 20; sequence < 23; ++sequence) {
    std::thread receiver([&] {
      stack_.Input(test::EchoRequest(kPeer, kOwn, sequence));
      handedOver.push_back(std::this_thread::get_id());
    });
    receiver.join();
    EXPECT_EQ(link_.Senders([sequence](const Bytes& d) { return IsEchoReply(d, sequence); }),
              std::vector<std::thread::id>{handedOver.back()});
  }
  EXPECT_EQ(stack_.Stats().delivered, 3u);
}

TEST_F(IpStackTest, TotalLengthDecidesWhatEntersIp) {
  ASSERT_EQ(stack_.Init(Config(), link_), 1);
  Bytes padded = test::EchoRequest(kPeer, kOwn, 2);
  padded.insert(padded.end(), 10, 0xEE);  // link padding after the datagram
  Bytes overlong = test::EchoRequest(kPeer, kOwn, 3);
  test::Put16(overlong, 2, static_cast<std::uint16_t>(overlong.size() + 100));
  Bytes tiny = test::EchoRequest(kPeer, kOwn, 4);
  test::Put16(tiny, 2, 12);
  stack_.Input(overlong);
  stack_.Input(tiny);
  stack_.Input(padded);
  const auto reply = link_.WaitFor([](const Bytes& d) { return IsEchoReply(d, 2); });
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->size(), padded.size() - 10) << "the padding is not part of the datagram";
  EXPECT_EQ(link_.Count([](const Bytes& d) { return IsEchoReply(d, 3) || IsEchoReply(d, 4); }), 0u);
  EXPECT_EQ(stack_.Stats().dropped, 2u);
}

TEST_F(IpStackTest, DatagramsWhileStoppedAreDropped) {
  stack_.Input(test::EchoRequest(kPeer, kOwn, 5));
  ASSERT_EQ(stack_.Init(Config(), link_), 1);
  stack_.Input(test::EchoRequest(kPeer, kOwn, 6));
  ASSERT_TRUE(link_.WaitFor([](const Bytes& d) { return IsEchoReply(d, 6); }));
  stack_.Deinit();
  stack_.Input(test::EchoRequest(kPeer, kOwn, 7));
  EXPECT_EQ(link_.Count([](const Bytes& d) { return IsEchoReply(d, 5) || IsEchoReply(d, 7); }), 0u);
  EXPECT_FALSE(stack_.Running());
}

TEST_F(IpStackTest, InitOnARunningStackRebuildsIt) {
  ASSERT_EQ(stack_.Init(Config(), link_), 1);
  ASSERT_EQ(stack_.Init(Config(), link_), 1) << "a second interface add would abort the process";
  stack_.Input(test::EchoRequest(kPeer, kOwn, 8));
  EXPECT_TRUE(link_.WaitFor([](const Bytes& d) { return IsEchoReply(d, 8); }));

  IpStack other;
  ScriptedLink otherLink(other);
  EXPECT_EQ(other.Init(Config(), otherLink), 0) << "lwIP has one owner per process";
  stack_.Deinit();
  EXPECT_EQ(other.Init(Config(), otherLink), 1);
}

std::size_t Entries(const char* folder) {
  std::size_t n = 0;
  if (DIR* dir = opendir(folder)) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

TEST_F(IpStackTest, ManyCyclesLeaveNoDescriptorOrThread) {
  const std::size_t fds = Entries("/proc/self/fd"), threads = Entries("/proc/self/task");
  for (std::uint16_t cycle = 0; cycle < 100; ++cycle) {
    ASSERT_EQ(stack_.Init(Config(), link_), 1);
    stack_.Input(test::EchoRequest(kPeer, kOwn, static_cast<std::uint16_t>(100 + cycle)));
    ASSERT_TRUE(link_.WaitFor([cycle](const Bytes& d) { return IsEchoReply(d, static_cast<std::uint16_t>(100 + cycle)); }));
    EXPECT_EQ(stack_.Deinit(), 0);
  }
  EXPECT_EQ(Entries("/proc/self/fd"), fds);
  // A joined thread's entry can stay a moment longer while the kernel finishes its exit.
  for (int wait = 0; wait < 100 && Entries("/proc/self/task") > threads; ++wait) usleep(10'000);
  EXPECT_EQ(Entries("/proc/self/task"), threads);
}

// A DNS server on the link: answers each query to `server` with the messages `reply` makes.
std::function<std::vector<Bytes>(const Bytes&)> DnsServer(std::uint32_t server,
                                                          std::function<std::vector<Bytes>(const Bytes&)> reply) {
  return [server, reply](const Bytes& d) -> std::vector<Bytes> {
    if (test::Protocol(d) != 17 || test::Destination(d) != server) return {};
    const auto udp = test::Transport(d);
    if (test::Get16(udp, 2) != 53) return {};
    const Bytes query(udp.begin() + 8, udp.end());
    std::vector<Bytes> answers;
    for (const Bytes& message : reply(query))
      answers.push_back(test::Udp(server, 53, test::Source(d), test::Get16(udp, 0), message));
    return answers;
  };
}

// The query turned into a reply: flags, and an A record 10.77.0.9 after the question.
Bytes Answer(const Bytes& query, std::uint16_t flags, std::uint16_t id = dns::kQueryId) {
  Bytes reply = query;
  test::Put16(reply, 0, id);
  test::Put16(reply, 2, flags);
  test::Put16(reply, 6, 1);
  reply.insert(reply.end(), {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 10, 77, 0, 9});
  return reply;
}

TEST_F(IpStackTest, LookupIgnoresOtherIdentifiersAndTakesTheAnswer) {
  link_.peer = DnsServer(kDns1, [](const Bytes& query) {
    return std::vector<Bytes>{Answer(query, 0x8180, 0x4321), Answer(query, 0x8180)};
  });
  ASSERT_EQ(stack_.Init(Config(kDns1, kDns2), link_), 1);
  EXPECT_EQ(DnsLookup(stack_, "www.test"), test::Address("10.77.0.9"));
}

TEST_F(IpStackTest, LookupFallsBackToTheSecondaryServer) {
  // The primary answers without the response bit; the secondary answers properly.
  link_.peer = [](const Bytes& d) {
    std::vector<Bytes> out;
    for (auto [server, flags] : {std::pair{kDns1, std::uint16_t{0x0180}}, std::pair{kDns2, std::uint16_t{0x8180}}})
      for (auto& m : DnsServer(server, [flags](const Bytes& q) { return std::vector<Bytes>{Answer(q, flags)}; })(d))
        out.push_back(m);
    return out;
  };
  ASSERT_EQ(stack_.Init(Config(kDns1, kDns2), link_), 1);
  EXPECT_EQ(DnsLookup(stack_, "www.test"), test::Address("10.77.0.9"));
  EXPECT_EQ(link_.Count([](const Bytes& d) { return test::Protocol(d) == 17; }), 2u);
}

// A query lost on its way (the server not ready yet right after the link came up) is asked
// again after the short first wait; a server that stays silent hands over to the next, whose
// late answer to the first query still counts.
TEST_F(IpStackTest, LostQueriesAreAskedAgainAndLateAnswersCount) {
  const auto queries = [](std::uint32_t server) {
    return [server](const Bytes& d) { return test::Protocol(d) == 17 && test::Destination(d) == server; };
  };
  const struct Case {
    const char* what;
    std::uint32_t secondary;
    std::function<std::vector<Bytes>(const Bytes&, std::size_t)> peer;  // the datagram, its number from 1
    std::size_t toPrimary, toSecondary;
  } cases[] = {
      {"the first query is lost, its repeat answered", 0,
       [](const Bytes& d, std::size_t n) {
         return n == 1 ? std::vector<Bytes>{}
                       : DnsServer(kDns1, [](const Bytes& q) { return std::vector<Bytes>{Answer(q, 0x8180)}; })(d);
       },
       2, 0},
      {"the primary answers its first query only while the secondary is asked", kDns2,
       [first = std::make_shared<Bytes>()](const Bytes& d, std::size_t n) {
         if (n == 1) *first = d;
         if (n != 2) return std::vector<Bytes>{};
         return DnsServer(kDns1, [](const Bytes& q) { return std::vector<Bytes>{Answer(q, 0x8180)}; })(*first);
       },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IpStack stack;
    ScriptedLink link{stack};
    std::size_t count = 0;
    link.peer = [&](const Bytes& d) { return c.peer(d, ++count); };
    ASSERT_EQ(stack.Init(Config(kDns1, c.secondary), link), 1);
    EXPECT_EQ(DnsLookup(stack, "www.test"), test::Address("10.77.0.9"));
    EXPECT_EQ(link.Count(queries(kDns1)), c.toPrimary);
    EXPECT_EQ(link.Count(queries(kDns2)), c.toSecondary);
    stack.Deinit();
  }
}

// A server that never answers is asked once per round, then the lookup gives up.
TEST_F(IpStackTest, ASilentServerIsAskedOncePerRound) {
  ASSERT_EQ(stack_.Init(Config(kDns1, 0), link_), 1);
  EXPECT_FALSE(DnsLookup(stack_, "www.test"));
  EXPECT_EQ(link_.Count([](const Bytes& d) { return test::Protocol(d) == 17; }), std::size(kDnsRoundWaits));
}

TEST_F(IpStackTest, LookupsThatFailAtOnce) {
  ASSERT_EQ(stack_.Init(Config(0, 0), link_), 1);
  EXPECT_FALSE(DnsLookup(stack_, "www.test")) << "no server";
  stack_.Deinit();
  ASSERT_EQ(stack_.Init(Config(kDns1, 0), link_), 1);
  EXPECT_FALSE(DnsLookup(stack_, std::string(64, 'a') + ".test")) << "a 64-character label";
  EXPECT_EQ(link_.Count([](const Bytes& d) { return test::Protocol(d) == 17; }), 0u) << "nothing was asked";
}

TEST_F(IpStackTest, DeinitWakesAWaitingLookup) {
  ASSERT_EQ(stack_.Init(Config(kDns1, 0), link_), 1);  // the server never answers
  std::optional<std::uint32_t> result = 1;
  std::thread lookup([&] { result = DnsLookup(stack_, "www.test"); });
  ASSERT_TRUE(link_.WaitFor([](const Bytes& d) { return test::Protocol(d) == 17; }));
  stack_.Deinit();
  lookup.join();
  EXPECT_FALSE(result);
}

}  // namespace
}  // namespace ratimo::probe
