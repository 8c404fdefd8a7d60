// The reconnect soak's program in the rig's dial-up client guest: the engine library in dial-up
// mode watches while pppd dials the concentrator again and again; each time data flows (a
// download from the concentrator's lighttpd) when the link is dropped, in turn:
//   kill     pppd is killed (SIGKILL: no hang-up of its own, the kernel ends the link)
//   session  the concentrator ends the session (its end-session.cgi stops the session's pppd)
//   cut      the guest's network link goes down under the session (brought up again after)
// After each drop it waits until the engine has stored the connection (or gives up on it). Beside the engine it
// listens to the kernel's link events for each link's own final byte counters. It judges
// nothing: links.txt gets one line per connection, and the volume log's data file is copied
// next to it for the judge on the host.
//
// Usage: dialup_soak_guest LINKNAME USER PEER_IP PATH CYCLES
// RATIMO_ROOT is set to <working folder>/root; RIG_IF names the guest's network link.
#include <net/if.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/network_mode.h"
#include "tests/dialup/guest_engine.h"
#include "tests/dialup/guest_link.h"
#include "tests/dialup/http_get.h"
#include "tests/dialup/link_monitor.h"
#include "tests/dialup/soak_ledger.h"

namespace ratimo::dialup {
namespace {

using namespace std::chrono_literals;

// The download runs this far into the link before it is dropped: the engine has sampled it
// mid-flow by then, and what flows on is what a drop must not lose.
constexpr std::uint64_t kFlowBytes = 256 * 1024;
// How long after the link's end the engine may take to store its record.
constexpr auto kRecordPatience = std::chrono::seconds(10);

struct Arguments {
  std::string linkname, user, peer, path, netIf;
  int cycles = 0;
};

// A download on its own thread that can be ended when the link under it is gone.
class Transfer {
 public:
  Transfer(const std::string& peer, const std::string& path)
      : thread_([this, peer, path] {
          result_ = HttpGet(peer, path, &cancel_);
          done_ = true;
        }) {}
  ~Transfer() { Stop(); }
  bool Done() const { return done_; }
  HttpResult Stop() {
    if (thread_.joinable()) {
      cancel_.Cancel();
      thread_.join();
    }
    return result_;
  }

 private:
  HttpCancel cancel_;
  std::atomic<bool> done_{false};
  HttpResult result_;
  std::thread thread_;
};

class Soak {
 public:
  explicit Soak(Arguments args) : args_(std::move(args)), links_("links.txt", std::ios::trunc) {}

  int Run() {
    std::string error;
    if (!links_ || monitor_.OpenError() != 0) return Fail("cannot write links.txt or listen to links");
    if (!guest_.Load(error)) return Fail(error);
    guest_.Engine().Init(RAS, "");
    std::int32_t code = -1;
    std::string text;
    guest_.Engine().get_LastError(&code, &text);
    if (code != 0) return Fail("Init(1) failed: " + text);
    links_ << SoakLedger::kHeader << std::endl;
    for (int cycle = 0; cycle < args_.cycles; ++cycle) {
      const DropKind kind = kDropKinds[cycle % std::size(kDropKinds)];
      if (!Cycle(kind)) {
        CopyLog();  // what was stored up to here is judged all the same
        return Fail("cycle " + std::to_string(cycle) + " (" + DropName(kind) + "): " + why_);
      }
      std::printf("soak: cycle %d %s done\n", cycle, DropName(kind));
      std::fflush(stdout);
    }
    if (const std::string error = CopyLog(); !error.empty()) return Fail("cannot copy Ratmon.dat: " + error);
    if (monitor_.Overflowed()) return Fail("link events were lost (ENOBUFS)");
    std::printf("soak: done\n");
    return 0;
  }

 private:
  int Fail(const std::string& why) {
    std::printf("soak: error %s\n", why.c_str());
    std::ofstream("error.txt") << why << '\n';
    return 1;
  }
  // The volume log's data file next to the ledger; "" or what went wrong.
  std::string CopyLog() {
    std::error_code error;
    std::filesystem::copy_file(guest_.DataFile(), "Ratmon.dat",
                               std::filesystem::copy_options::overwrite_existing, error);
    return error ? error.message() : "";
  }
  bool Why(const std::string& why) {
    why_ = why;
    return false;
  }

  bool Cycle(DropKind kind) {
    // A pppd killed before leaves its pid file behind; the new one must not be read from it.
    std::filesystem::remove("/run/ppp-" + args_.linkname + ".pid");
    PppDial dial = DialUntilUp(args_.user, args_.linkname, {}, Waiter(), 40s);
    if (dial.pppd < 0) return Why("cannot start pppd");
    const pid_t pppd = dial.pppd;
    std::optional<int>& status = dial.status;
    const std::string ifname = dial.ifname;
    if (!dial.Up()) {
      if (!status) kill(pppd, SIGKILL);
      return Why("the link did not come up");
    }
    const int ifIndex = static_cast<int>(if_nametoindex(ifname.c_str()));

    Transfer download(args_.peer, args_.path);
    guest_.RunUntil(
        [&] { return download.Done() || ReadCounters(ifname).value_or(ByteCounters{}).rx >= kFlowBytes; },
        30s);
    const auto before = ReadCounters(ifname).value_or(ByteCounters{});
    if (download.Done()) return Why("the download ended before the drop: " + download.Stop().error);
    const bool shown = RunningRecordShown();

    std::optional<Transfer> endSession;
    switch (kind) {
      case DropKind::Kill: kill(pppd, SIGKILL); break;
      case DropKind::Session: endSession.emplace(args_.peer, "/end-session.cgi"); break;
      case DropKind::Cut: if (!RunIp("down")) return Why("cannot take " + args_.netIf + " down"); break;
    }
    const bool ended = guest_.RunUntil(
        [&] {
          if (!status) status = EndedChild(pppd);
          return status && monitor_.End(ifIndex).deleted;
        },
        40s);
    // The engine stores the connection when its watcher has counted the link gone; a record
    // that never comes is the judge's to find, so the soak goes on.
    const std::size_t storedBefore = stored_;
    guest_.RunUntil(
        [&] {
          stored_ = guest_.StoredRecords().size();
          return !ended || stored_ > storedBefore;
        },
        kRecordPatience);
    const HttpResult body = download.Stop();
    if (endSession) endSession->Stop();
    if (kind == DropKind::Cut && !RunIp("up")) return Why("cannot bring " + args_.netIf + " up again");
    if (!status) kill(pppd, SIGKILL);

    const LinkEnd end = monitor_.End(ifIndex);
    SoakConnection row;
    row.kind = kind;
    row.pppdStatus = status.value_or(-1);
    row.before = {before.rx, before.tx};
    row.down = end.down;
    row.deleted = end.deleted;
    row.bodyBytes = body.bodyBytes;
    row.recordsAfter = stored_;
    row.shownBeforeDrop = shown;
    links_ << SoakLedger::Line(row) << std::endl;
    if (!ended)
      return Why("after the drop: pppd " + std::string(status ? "ended" : "still runs") + ", link " +
                 (end.deleted ? "deleted" : "still there"));
    return true;
  }

  WaitFor Waiter() {
    return [this](const std::function<bool()>& done, std::chrono::milliseconds limit) {
      return guest_.RunUntil(done, limit);
    };
  }

  // The pages show the running connection under the link's name.
  bool RunningRecordShown() {
    std::string frame, monthName, month, dayName, day;
    guest_.Engine().GetHtmlLog(&frame, &monthName, &month, &dayName, &day);
    return day.find(args_.linkname) != std::string::npos;
  }

  bool RunIp(const std::string& state) {
    const pid_t ip = Spawn({"ip", "link", "set", args_.netIf, state});
    if (ip < 0) return false;
    std::optional<int> status;
    guest_.RunUntil([&] { return (status = EndedChild(ip)).has_value(); }, 10s);
    return status == 0;
  }

  Arguments args_;
  std::ofstream links_;
  LinkMonitor monitor_;
  GuestEngine guest_;
  std::string why_;
  std::size_t stored_ = 0;  // records in the data file after the last cycle
};

}  // namespace
}  // namespace ratimo::dialup

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s LINKNAME USER PEER_IP PATH CYCLES\n", argv[0]);
    return 2;
  }
  const char* netIf = std::getenv("RIG_IF");
  setenv("RATIMO_ROOT", (std::filesystem::current_path() / "root").c_str(), 1);
  ratimo::dialup::Arguments args{argv[1], argv[2], argv[3], argv[4], netIf ? netIf : "vec0",
                                 std::atoi(argv[5])};
  return ratimo::dialup::Soak(std::move(args)).Run();
}
