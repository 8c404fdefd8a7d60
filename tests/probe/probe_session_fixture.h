// The tests that run the probe's own TCP/IP over a session with pppd in the user-mode-linux
// concentrator share this set-up: the concentrator serving www.test (10.64.0.1) from a folder,
// the probe logged in as alice from the near namespace, its stack on the session; and the
// orderly end (stack, PPP, PADT).
#pragma once
#include <filesystem>
#include <optional>

#include "platform/clock.h"
#include "platform/rawether/raw_link.h"
#include "probe/api/probe_library.h"
#include "probe/ip/dns_lookup.h"
#include "tests/probe/ip_session_support.h"
#include "tests/rig/rig_fixture.h"

namespace ratimo::test {

class ProbeSessionTest : public rig::RigTest {
 protected:
  // `extra` is configured before the login.
  void StartSession(const std::filesystem::path& docroot, const PppConfigRequest* extra = nullptr) {
    const auto near = rig().netns("near");
    const auto far = rig().netns("far");
    rig().veth(near, "eth0", far, "eth0");
    isp_.emplace(rig().pppPeer("isp", far, "eth0",
                               {"--service", "internet", "--auth", "pap", "--account", "alice:secret",
                                "--host", "www.test=10.64.0.1", "--docroot", docroot.string(),
                                // A second DNS server that never answers: the first query after
                                // IPCP, which the guest can lose while its ppp0 comes up, must
                                // be asked again of the first server.
                                "--pppd-option", "ms-dns 10.64.0.99"}));
    inNear_.emplace(near);
    ClearEvents();
    library_.emplace(clock_, rawether::OpenPacketLink, true);
    ASSERT_NO_FATAL_FAILURE(LogInAsAlice(*library_, record_, extra));
    sender_.emplace(library_->Engine());
    stack_.emplace();
    library_->Engine().SetIpInput([this](std::span<const std::uint8_t> datagram) { stack_->Input(datagram); });
    ASSERT_EQ(stack_->Init({Reported(PPP_ADDRESS_LOCAL), 0xFFFFFFFF, Reported(PPP_ADDRESS_PEER),
                           Reported(PPP_ADDRESS_PRIMARY_DNS), Reported(PPP_ADDRESS_SECONDARY_DNS)},
                          *sender_),
              1);
  }

  void EndSession() {
    stack_->Deinit();
    library_->Engine().SetIpInput(nullptr);
    EXPECT_EQ(library_->PppDeinit(), 0);
    EXPECT_EQ(library_->PadxTest(&record_, PADX_CODE_PADT, nullptr, nullptr), 0);
    library_->CheckDeInit();
  }

  // The session ends before the rig ends its peers.
  void TearDown() override {
    sender_.reset();
    stack_.reset();
    library_.reset();
    inNear_.reset();
    rig::RigTest::TearDown();
  }

  rig::PppPeer& isp() { return *isp_; }
  probe::ProbeLibrary& library() { return *library_; }
  probe::IpStack& stack() { return *stack_; }

 private:
  std::optional<rig::PppPeer> isp_;
  std::optional<rig::Netns::Scope> inNear_;
  SystemClock clock_;
  std::optional<probe::ProbeLibrary> library_;
  PadxRecord record_;
  std::optional<probe::IpStack> stack_;
  std::optional<SessionSender> sender_;
};

}  // namespace ratimo::test
