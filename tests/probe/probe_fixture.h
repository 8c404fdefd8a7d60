// A probe library on an in-memory link and a virtual clock, and the frames a concentrator
// answers with.
#pragma once
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/fake/virtual_time.h"
#include "platform/rawether/fake_link.h"
#include "probe/api/probe_library.h"
#include "probe/wire/pppoe.h"

namespace ratimo::test {

using Frame = std::vector<std::uint8_t>;
using ratimo::probe::wire::MacAddress;

inline const MacAddress kOwnMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
inline const MacAddress kAcMac{0x02, 0x00, 0x00, 0x00, 0x00, 0xac};

struct Tag {
  std::uint16_t type;
  Frame value;
};

inline Frame TagValue(const char* text) { return Frame(text, text + std::char_traits<char>::length(text)); }

inline Frame DiscoveryFrame(std::uint8_t code, std::uint16_t session, const std::vector<Tag>& tags,
                            const MacAddress& from = kAcMac) {
  probe::wire::PppoeFrameBuilder b({kOwnMac, from, probe::wire::kEthertypeDiscovery, code, session});
  for (const auto& t : tags) b.AddTag(t.type, t.value);
  auto f = b.Frame();
  return Frame(f.begin(), f.end());
}

inline Frame SessionFrame(std::uint16_t session, const Frame& ppp, const MacAddress& from = kAcMac) {
  probe::wire::PppoeFrameBuilder b({kOwnMac, from, probe::wire::kEthertypeSession, 0, session});
  b.AddPayload(ppp);
  auto f = b.Frame();
  return Frame(f.begin(), f.end());
}

class ProbeOnFakeLink {
 public:
  ProbeOnFakeLink() : link(std::make_shared<rawether::FakeLink>(kOwnMac, "Fake Ethernet")) {
    directory.Add("fake0", link);
    library = std::make_unique<probe::ProbeLibrary>(clock, directory.Opener(), false);
  }

  // Lets `call` run on its own thread, moving the virtual clock from deadline to deadline
  // whenever the call is still waiting; returns the call's result and the virtual time it took.
  // With `moveClock` false the clock stays until the call has had ten real seconds, for
  // exchanges that must finish without any timer.
  template <typename F>
  std::pair<int, std::int64_t> RunCall(F call, bool moveClock = true) {
    const std::int64_t start = clock.MonotonicMs();
    auto done = std::async(std::launch::async, call);
    if (!moveClock) done.wait_for(std::chrono::seconds(10));
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      link->WaitDelivered();
      if (done.wait_for(std::chrono::milliseconds(5)) == std::future_status::ready) break;
      if (auto due = library->Deadlines().NextDue(); due && *due > clock.MonotonicMs())
        clock.Advance(std::chrono::milliseconds(*due - clock.MonotonicMs()));
      library->Deadlines().RunDue();
    }
    const int result = done.get();
    link->WaitDelivered();
    return {result, clock.MonotonicMs() - start};
  }

  fake::VirtualClock clock;
  std::shared_ptr<rawether::FakeLink> link;
  rawether::FakeLinkDirectory directory;
  std::unique_ptr<probe::ProbeLibrary> library;
};

}  // namespace ratimo::test
