// What the probe does per received frame: the PPPoE view and tag walk into the record, the LCP
// check of a peer's Configure-Request, and a CHAP response digest.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/fake/virtual_time.h"
#include "probe/core/timers.h"
#include "probe/ppp/engine.h"
#include "probe/ppp/secrets.h"
#include "probe/pppoe/record.h"
#include "probe/wire/ppp.h"
#include "probe/wire/pppoe.h"

namespace {

using namespace ratimo::probe;

std::vector<std::uint8_t> PadoWithServices(int services) {
  wire::PppoeFrameBuilder b({{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, wire::kEthertypeDiscovery, wire::pppoe::kPado, 0});
  const std::uint8_t name[] = "concentrator";
  b.AddTag(wire::pppoe::kAcName, name);
  const std::uint8_t service[] = "internet-service";
  for (int i = 0; i < services; ++i) b.AddTag(wire::pppoe::kServiceName, service);
  const std::uint8_t cookie[20] = {};
  b.AddTag(wire::pppoe::kAcCookie, cookie);
  auto f = b.Frame();
  return {f.begin(), f.end()};
}

void PadoIntoRecord(benchmark::State& state) {
  const auto frame = PadoWithServices(static_cast<int>(state.range(0)));
  PadxRecord record;
  for (auto _ : state) {
    std::memset(&record, 0, sizeof record);
    const auto view = wire::PppoeFrame::Check(frame);
    const auto tags = wire::ParseTags(view->Payload());
    StoreTags(record, *view, *tags);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(PadoIntoRecord)->Arg(1)->Arg(16);

void Ignore(int, int, std::intptr_t) {}

void LcpRequestCheck(benchmark::State& state) {
  ratimo::fake::VirtualClock clock;
  Timers timers(clock);
  PppEngine engine(timers);
  engine.Init(Ignore);
  const PppConfigRequest pap{PPP_CONFIG_WANT_PAP, 0, nullptr};
  engine.Config(&pap);
  Fsm& lcp = *engine.LcpFsm();
  lcp.Open(true);
  // pppd's request: MRU 1492, PAP, magic number.
  const std::vector<std::uint8_t> request = {0x01, 0x04, 0x05, 0xd4, 0x03, 0x04, 0xc0, 0x23, 0x05, 0x06, 1, 2, 3, 4};
  std::vector<std::uint8_t> packet = {0x01, 0x01, 0x00, 0x12};
  packet.insert(packet.end(), request.begin(), request.end());
  for (auto _ : state) lcp.Input(1, 1, request, packet);
}
BENCHMARK(LcpRequestCheck);

void ChapResponse(benchmark::State& state) {
  const std::uint8_t secret[] = "geheim";
  std::vector<std::uint8_t> challenge(16, 0x5a);
  for (auto _ : state) benchmark::DoNotOptimize(ChapDigest(7, secret, challenge));
}
BENCHMARK(ChapResponse);

}  // namespace
