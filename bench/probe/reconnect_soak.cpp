// The probe logs in, fetches a file and hangs up again and again in one process, against a
// real concentrator: after every cycle the process's descriptors, threads, resident memory and
// heap in use are read, so that what one connection leaves behind shows as a trend.
//   probe_reconnect_soak INTERFACE USER PASSWORD URL CYCLES FOLDER
// Prints one line per cycle and a summary; exits 1 when a cycle failed or descriptors or
// threads grew after the first cycle. Needs CAP_NET_RAW (the rig runs it as root).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lineprobe3.h"
#include "probe/session/ip_transfer.h"
#include "probe/tool/session.h"

namespace {

namespace fs = std::filesystem;

struct Usage {
  long fds = 0;
  long threads = 0;
  long rssKb = 0;
  long heapKb = 0;
};

long Entries(const char* folder) {
  return static_cast<long>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  return -1;
}

Usage Measure() {
  return {Entries("/proc/self/fd"), Entries("/proc/self/task"), StatusKb("VmRSS"),
          static_cast<long>(mallinfo2().uordblks / 1024)};
}

// One cycle: login, the download over the probe's stack, hang-up. Null when all of it worked.
const char* Cycle(const ratimo::probe::tool::LoginOptions& login, const std::string& url) {
  using namespace ratimo::probe;
  const auto outcome = tool::RunSession(login, [&](const tool::PppReport& report) -> const char* {
    const auto transfer = session::RunTransfer(report.summary, [&](HttpStatusCallback callback, std::intptr_t context) {
      return download_url(url.c_str(), callback, context);
    }, nullptr);
    if (!transfer.ipStarted) return "ip-unavailable";
    if (transfer.started != HTTP_RESULT_STARTED) return "transfer-refused";
    if (!transfer.final || (*transfer.final & 0xFFFF) != HTTP_STATUS_FINISHED) return "transfer-failed";
    return nullptr;
  });
  return outcome.failure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s INTERFACE USER PASSWORD URL CYCLES FOLDER\n", argv[0]);
    return 2;
  }
  const ratimo::probe::tool::LoginOptions login{argv[1], argv[2], argv[3], "", false};
  const std::string url = argv[4];
  const int cycles = std::atoi(argv[5]);
  if (chdir(argv[6]) != 0) {
    std::perror(argv[6]);
    return 2;
  }
  std::map<std::string, int> failures;
  std::vector<Usage> after;
  const Usage before = Measure();
  std::printf("cycle result fds threads rss_kb heap_kb\n");
  std::printf("start - %ld %ld %ld %ld\n", before.fds, before.threads, before.rssKb, before.heapKb);
  for (int i = 1; i <= cycles; ++i) {
    const char* failure = Cycle(login, url);
    if (failure) ++failures[failure];
    after.push_back(Measure());
    const Usage& u = after.back();
    std::printf("%d %s %ld %ld %ld %ld\n", i, failure ? failure : "ok", u.fds, u.threads, u.rssKb, u.heapKb);
    std::fflush(stdout);
  }
  if (after.empty()) return 2;
  int failed = 0;
  for (const auto& [word, count] : failures) failed += count;
  const Usage& first = after.front();
  const Usage& last = after.back();
  std::printf("# %d cycles, %d failed", cycles, failed);
  for (const auto& [word, count] : failures) std::printf(" %s=%d", word.c_str(), count);
  std::printf("\n# after cycle 1 -> after cycle %d: fds %ld -> %ld, threads %ld -> %ld, rss %ld -> %ld kB, "
              "heap in use %ld -> %ld kB\n",
              cycles, first.fds, last.fds, first.threads, last.threads, first.rssKb, last.rssKb, first.heapKb,
              last.heapKb);
  if (cycles > 1)
    std::printf("# growth per cycle after the first: rss %.1f kB, heap %.1f kB\n",
                static_cast<double>(last.rssKb - first.rssKb) / (cycles - 1),
                static_cast<double>(last.heapKb - first.heapKb) / (cycles - 1));
  return failed > 0 || last.fds > first.fds || last.threads > first.threads ? 1 : 0;
}
