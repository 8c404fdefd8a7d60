// The LAN capture alone, for capture_cost.sh: counts on INTERFACE for ADDRESS/PREFIX until
// SIGINT or SIGTERM, then prints what it counted. `--refuse-bpf` opens it without the
// capabilities eBPF needs, so it counts through its ring.
//   capture_count [--refuse-bpf] INTERFACE ADDRESS/PREFIX
#include <arpa/inet.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/capture/capture_records.h"
#include "platform/capture/packet_capture.h"
#include "tests/measurement/bpf_refusal.h"

namespace {

// Shared with the signal handler; it stays null until the filter is set, so an early signal does
// nothing.
ratimo::ICaptureHandle* running = nullptr;

void Stop(int) {
  // Wake makes a pending Read return Woken, which ends the loop in main.
  if (running) running->Wake();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ratimo;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The flag is recognised only as the first argument.
  const bool refuse = !args.empty() && args[0] == "--refuse-bpf";
  if (refuse) args.erase(args.begin());
  in_addr address{};
  // With any argument count other than two, `slash` is npos and the short-circuit never touches
  // args[1], so the usage text is printed.
  const auto slash = args.size() == 2 ? args[1].find('/') : std::string::npos;
  if (slash == std::string::npos || inet_pton(AF_INET, args[1].substr(0, slash).c_str(), &address) != 1) {
    std::fprintf(stderr, "usage: capture_count [--refuse-bpf] INTERFACE ADDRESS/PREFIX\n");
    return 2;
  }
  const int prefix = std::stoi(args[1].substr(slash + 1));
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; prefix 24 shifts
  // by 8 and gives 0xFFFFFF00.
  const std::uint32_t netmask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);

  PacketCaptureDriver driver;
  std::string error;
  std::unique_ptr<ICaptureHandle> handle;
  {
    // The refusal lasts only for Open.
    test::BpfRefusal refusal(refuse);
    handle = driver.Open(args[0], error);
  }
  // The filter takes the address in host order, hence ntohl.
  if (!handle || !handle->SetFilter(ntohl(address.s_addr), netmask, {})) {
    std::fprintf(stderr, "capture_count: %s\n", handle ? handle->ErrorText().c_str() : error.c_str());
    return 1;
  }
  running = handle.get();
  signal(SIGINT, Stop);
  signal(SIGTERM, Stop);
  // Flushed at once because stdout to a pipe is block-buffered and the calling script waits for
  // this line.
  std::printf("ready in_kernel=%d\n", CountsInKernel(*handle) ? 1 : 0);
  std::fflush(stdout);

  std::uint64_t bytes = 0, packets = 0;
  std::vector<std::uint8_t> buffer(4096);
  const auto add = [&](std::size_t length) {
    capture::WalkRecords(std::span(buffer.data(), length),
                         [&](const capture::RecordHeader&, std::span<const std::uint8_t> data) {
                           if (const auto counts = capture::ParseStats(data)) {
                             bytes += counts->bytes[capture::kAll];
                             packets += counts->packets[capture::kAll];
                           }
                         });
  };
  for (;;) {
    const auto read = handle->Read(buffer);
    // Woken ends the loop, data is added, failure exits 1, and any other status reads again.
    if (read.status == ICaptureHandle::ReadStatus::Woken) break;
    if (read.status == ICaptureHandle::ReadStatus::Data) add(read.length);
    if (read.status == ICaptureHandle::ReadStatus::Failed) {
      std::fprintf(stderr, "capture_count: %s\n", handle->ErrorText().c_str());
      return 1;
    }
  }
  // Picks up records still pending after the wake, so the final counts include them.
  const auto last = handle->Flush(buffer);
  if (last.status == ICaptureHandle::ReadStatus::Data) add(last.length);
  std::printf("counted_bytes=%llu counted_packets=%llu dropped=%llu\n",
              static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(packets),
              static_cast<unsigned long long>(handle->Dropped()));
  return 0;
}
