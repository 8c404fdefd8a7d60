// What the tests that run the probe's own TCP/IP over a PPP session share: the login, the
// stack's way out through the session, the addresses IPCP reported, and the final status of an
// HTTP transfer.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "probe/http/http_client.h"
#include "probe/ip/ip_stack.h"
#include "probe/ppp/engine.h"
#include "tests/probe/event_log.h"
#include "tests/probe/login_config.h"

namespace ratimo::test {

// On `library`, not yet open: eth0 of the calling thread's namespace, the "internet" service
// (asked again when a concentrator that has only just started misses the first PADI), the
// session, and a PAP login as alice with her secret, `extra` configured before the run.
inline void LogInAsAlice(probe::ProbeLibrary& library, PadxRecord& record, const PppConfigRequest* extra = nullptr) {
  char description[80];
  ASSERT_EQ(library.CheckInit(nullptr, "eth0", description, sizeof description), 0);
  record = PadxRecord{};
  for (int attempt = 0; attempt < 3 && record.code != PADX_CODE_PADO; ++attempt) {
    record.code = 1;
    ASSERT_EQ(library.PadxTest(&record, PADX_CODE_PADI, "internet", nullptr), 0);
  }
  ASSERT_EQ(record.code, static_cast<std::uint32_t>(PADX_CODE_PADO)) << "no offer";
  record.code = 1;
  ASSERT_EQ(library.PadxTest(&record, PADX_CODE_PADR, "internet", nullptr), 0);
  ConfigureLogin(library, Record, "alice", "secret", true, false);
  if (extra) {
    ASSERT_EQ(library.PppConfig(extra), 0);
  }
  ASSERT_EQ(library.PppRunTest(&record), 0);
}

// The stack's datagrams go out as PPP protocol 0x0021 in the session.
class SessionSender final : public probe::IpSessionSender {
 public:
  explicit SessionSender(probe::PppEngine& engine) : engine_(engine) {}
  int SendDatagram(std::span<const std::uint8_t> datagram) override { return engine_.SendIp(datagram); }

 private:
  probe::PppEngine& engine_;
};

// The address IPCP reported with event 3 and this detail (1 own, 2 peer, 3 and 4 DNS), or 0.
inline std::uint32_t Reported(int detail) {
  for (const Seen& seen : Events())
    if (seen.event == PPP_EVENT_ADDRESS && seen.detail == detail) {
      std::uint32_t address;
      std::memcpy(&address, seen.text.data(), 4);
      return address;
    }
  return 0;
}

inline std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last status of a transfer, once one other than "connected" or "progress" came.
class FinalStatus {
 public:
  probe::http::HttpClient::StatusCallback Callback() {
    return [this](int value) {
      const int kind = value & 0xFFFF;
      if (kind == HTTP_STATUS_CONNECTED || kind == HTTP_STATUS_PROGRESS) return;
      std::lock_guard lock(mutex_);
      final_ = value;
      changed_.notify_all();
    };
  }
  std::optional<int> Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(120), [&] { return final_.has_value(); });
    return final_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<int> final_;
};

}  // namespace ratimo::test
