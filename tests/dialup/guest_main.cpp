// The program the dial-up test runs inside the rig's client guest, where the kernel has PPP.
// It loads the engine library through the registry (as the service does) and measures in
// dial-up mode while pppd dials the concentrator, moves data over the link and hangs up; then
// it dials once more with a wrong password. Beside the engine it runs the dial-up watcher the
// service runs, to see what that reports. It judges nothing: everything it saw goes to
// result.txt in its working folder (the guest's writable folder), which the test reads.
//
// Usage: dialup_guest LINKNAME USER WRONG_PASSWORD PEER_IP PATH
// RATIMO_ROOT is set to <working folder>/root.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/network_mode.h"
#include "platform/netlink/ppp_connections.h"
#include "platform/ras_watcher.h"
#include "tests/dialup/facts.h"
#include "tests/dialup/guest_engine.h"
#include "tests/dialup/guest_link.h"
#include "tests/dialup/http_get.h"
#include "tests/dialup/link_monitor.h"

namespace ratimo::dialup {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Arguments {
  std::string linkname, user, wrongPassword, peer, path;
};

class Guest {
 public:
  Guest(Arguments args, FactWriter& facts)
      : args_(std::move(args)), facts_(facts), watcher_(ras_, guest_.Loop()) {}

  // False when a step could not be done at all; `error` in the facts says which.
  bool Run() {
    return LoadEngine() && StartMeasuring() && Dial() && Download() && HangUp() &&
           DialWithWrongPassword() && Finish();
  }

 private:
  bool Fail(const std::string& why) {
    facts_.Put("error", why);
    return false;
  }

  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return guest_.RunUntil(done, limit);
  }
  WaitFor RunUntil() {
    return [this](const std::function<bool()>& done, std::chrono::milliseconds limit) {
      return guest_.RunUntil(done, limit);
    };
  }

  bool LoadEngine() {
    std::string error;
    if (!guest_.Load(error)) return Fail(error);
    engine_ = &guest_.Engine();
    facts_.Put("library", guest_.LibraryPath());
    return true;
  }

  bool StartMeasuring() {
    watcher_.Start([this](bool, int count) { reports_.push_back(count); });
    engine_->Init(RAS, "");
    std::int32_t code = -1;
    std::string text;
    engine_->get_LastError(&code, &text);
    facts_.Put("init_result", code);
    facts_.Put("init_text", text);
    VariantBool running = VARIANT_FALSE;
    engine_->get_IsRunning(&running);
    facts_.Put("running", running == VARIANT_TRUE ? 1 : 0);
    return code == 0 || Fail("Init(1) failed: " + text);
  }

  // pppd with the right account (from the secrets) until its link is up and counted, and the
  // engine shows the running record.
  bool Dial() {
    facts_.Put("dial_began", std::time(nullptr));
    const PppDial dial = DialUntilUp(args_.user, args_.linkname, {}, RunUntil(), 30s);
    pppd_ = dial.pppd;
    pppdStatus_ = dial.status;
    ifname_ = dial.ifname;
    if (pppd_ < 0) return Fail("cannot start pppd");
    if (!dial.Up()) {
      if (!pppdStatus_) kill(pppd_, SIGTERM);
      return Fail("the link did not come up");
    }
    facts_.Put("link_interface", ifname_);
    ifIndex_ = static_cast<int>(if_nametoindex(ifname_.c_str()));
    PutCounters("up");
    if (!RunUntil([&] { return !reports_.empty() && reports_.back() == 1; }, 10s))
      return Fail("the dial-up watcher did not count the link");

    // Small datagrams until the engine shows the running record: from then on the engine has
    // taken its counter base, and everything after it is in the record.
    if (!RunUntil([&] { return ProbeAndLook(); }, 10s))
      return Fail("the running record never showed");
    PutCounters("seen");
    facts_.Put("preview_named", 1);
    return true;
  }

  // A download from the concentrator's lighttpd, then quiet until the engine has sampled it.
  bool Download() {
    std::atomic<bool> done{false};
    HttpResult http;
    std::thread download([&] {
      http = HttpGet(args_.peer, args_.path);
      done = true;
    });
    std::int32_t maxRx = 0, maxTx = 0;
    const auto rates = [&] {
      const std::int32_t rx = Rate(true), tx = Rate(false);
      maxRx = std::max(maxRx, rx);
      maxTx = std::max(maxTx, tx);
      return rx == 0 && tx == 0;
    };
    RunUntil([&] { return rates(), done.load(); }, 40s);
    download.join();  // HttpGet gives up by itself when the link stays silent
    facts_.Put("http_status", http.statusLine);
    facts_.Put("http_body_bytes", static_cast<std::int64_t>(http.bodyBytes));
    facts_.Put("http_error", http.error);

    // Both rates back at 0: the engine has sampled after the last byte of the download.
    const bool settled = RunUntil(rates, 10s);
    facts_.Put("rates_settled", settled ? 1 : 0);
    facts_.Put("max_rx_rate", maxRx);
    facts_.Put("max_tx_rate", maxTx);
    PutCounters("end");
    facts_.Put("records_before_hangup", StoredRecordCount());
    return true;
  }

  // pppd ends on SIGTERM; the engine stores the finished record.
  bool HangUp() {
    kill(pppd_, SIGTERM);
    RunUntil(
        [&] {
          if (!pppdStatus_) pppdStatus_ = EndedChild(pppd_);
          return pppdStatus_ && StoredRecordCount() == 1;
        },
        20s);
    facts_.Put("pppd_status", pppdStatus_.value_or(-1));
    facts_.Put("dial_ended", std::time(nullptr));
    facts_.Put("watcher_reports", Reports());
    const auto records = StoredRecords();
    facts_.Put("records_after_hangup", static_cast<std::int64_t>(records.size()));
    if (records.size() != 1) return Fail("the connection record was not stored");
    const CConnectionInfo& record = records.front();
    facts_.Put("record_name", record.name);
    facts_.Put("record_rx", static_cast<std::int64_t>(record.rxBytes));
    facts_.Put("record_tx", static_cast<std::int64_t>(record.txBytes));
    facts_.Put("record_start", record.start);
    facts_.Put("record_duration", record.duration);
    // The link's own last word: its counters when the kernel deleted it.
    RunUntil([&] { return links_.End(ifIndex_).deleted.has_value(); }, 5s);
    if (const auto final = links_.End(ifIndex_).deleted) {
      facts_.Put("final_rx", static_cast<std::int64_t>(final->rxBytes));
      facts_.Put("final_tx", static_cast<std::int64_t>(final->txBytes));
    }
    return true;
  }

  bool DialWithWrongPassword() {
    reports_.clear();
    const std::string linkname = args_.linkname + "-refused";
    const pid_t pppd = StartPppd({"call", "rig", "user", args_.user, "password",
                                  args_.wrongPassword, "linkname", linkname, "nodetach"});
    if (pppd < 0) return Fail("cannot start pppd");
    std::optional<int> status;
    std::int32_t maxRate = 0;
    RunUntil(
        [&] {
          maxRate = std::max({maxRate, Rate(true), Rate(false)});
          status = EndedChild(pppd);
          return status.has_value();
        },
        40s);
    if (!status) {
      kill(pppd, SIGTERM);
      return Fail("pppd with the wrong password did not end");
    }
    facts_.Put("refused_pppd_status", *status);
    RunUntil([&] { return !reports_.empty(); }, 5s);
    facts_.Put("refused_watcher_reports", Reports());
    facts_.Put("refused_max_rate", maxRate);
    facts_.Put("records_after_refused", StoredRecordCount());
    return true;
  }

  bool Finish() {
    watcher_.Stop();
    engine_ = nullptr;
    facts_.Put("can_unload", guest_.ReleaseAndAskUnload() ? 1 : 0);
    facts_.Put("done", 1);
    return true;
  }

  // Every 200 ms: sends one datagram to the peer's discard port and asks for the pages (which
  // rewrites them); true once the day page shows the running record under the link's name.
  bool ProbeAndLook() {
    if (Clock::now() - lastProbe_ < 200ms) return false;
    lastProbe_ = Clock::now();
    SendProbe();
    std::string frame, monthName, month, dayName, day;
    engine_->GetHtmlLog(&frame, &monthName, &month, &dayName, &day);
    return day.find(args_.linkname) != std::string::npos;
  }

  void SendProbe() const {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(9);
    inet_pton(AF_INET, args_.peer.c_str(), &peer.sin_addr);
    const char payload[64] = {};
    sendto(fd, payload, sizeof payload, 0, reinterpret_cast<sockaddr*>(&peer), sizeof peer);
    close(fd);
  }

  std::int32_t Rate(bool receive) {
    std::int32_t rate = 0;
    if (receive)
      engine_->get_RxBitrate(&rate);
    else
      engine_->get_TxBitrate(&rate);
    return rate;
  }

  void PutCounters(const std::string& stage) {
    const auto counters = ReadCounters(ifname_).value_or(ByteCounters{});
    facts_.Put(stage + "_rx", static_cast<std::int64_t>(counters.rx));
    facts_.Put(stage + "_tx", static_cast<std::int64_t>(counters.tx));
  }

  std::string Reports() const {
    std::string text;
    for (int count : reports_) text += (text.empty() ? "" : ",") + std::to_string(count);
    return text;
  }

  RecordList StoredRecords() const { return guest_.StoredRecords(); }

  std::int64_t StoredRecordCount() const {
    return static_cast<std::int64_t>(StoredRecords().size());
  }

  Arguments args_;
  FactWriter& facts_;
  GuestEngine guest_;
  IRatmon* engine_ = nullptr;
  LinkMonitor links_;
  PppConnections ras_;
  RasCountWatcher watcher_;
  std::vector<int> reports_;
  Clock::time_point lastProbe_{};
  // The dial with the right account.
  pid_t pppd_ = -1;
  std::optional<int> pppdStatus_;
  std::string ifname_;
  int ifIndex_ = 0;
};

}  // namespace
}  // namespace ratimo::dialup

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s LINKNAME USER WRONG_PASSWORD PEER_IP PATH\n", argv[0]);
    return 2;
  }
  const auto here = std::filesystem::current_path();
  setenv("RATIMO_ROOT", (here / "root").c_str(), 1);
  ratimo::dialup::FactWriter facts(here / "result.txt");
  if (!facts.Ok()) return 2;
  ratimo::dialup::Guest guest({argv[1], argv[2], argv[3], argv[4], argv[5]}, facts);
  return guest.Run() ? 0 : 1;
}
