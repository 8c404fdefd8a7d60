// What the probe does per received frame: the PPPoE view and tag walk into the record, the LCP
// check of a peer's Configure-Request, a CHAP response digest, and a compressed TCP/IP header
// rebuilt next to the copy a plain datagram costs anyway.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/fake/virtual_time.h"
#include "probe/core/timers.h"
#include "probe/ppp/engine.h"
#include "probe/ppp/secrets.h"
#include "probe/ppp/vj_decompressor.h"
#include "probe/pppoe/record.h"
#include "probe/wire/ppp.h"
#include "probe/wire/pppoe.h"
#include "tests/probe/tcp_segments.h"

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
  Fsm& lcp = engine.LcpFsm();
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

// A full-size segment of a download: 1400 bytes of data, the sequence number moved on by as much.
ratimo::test::vj::Segment FullSegment() {
  ratimo::test::vj::Segment segment;
  segment.payload.assign(1400, 'x');
  return segment;
}

void VjCompressedSegment(benchmark::State& state) {
  namespace vj = ratimo::test::vj;
  VjDecompressor decompressor;
  decompressor.Start(16, true);
  decompressor.Uncompressed(vj::Uncompressed(FullSegment(), 3));
  // Change mask C|S, slot 3, TCP checksum, sequence delta 1400 in its three-byte form, data.
  vj::Frame frame = {vj::C | vj::S, 3, 0xBE, 0xEF, 0x00, 0x05, 0x78};
  frame.insert(frame.end(), 1400, 'x');
  if (decompressor.Compressed(frame).outcome != VjDecompressor::Outcome::kDatagram)
    state.SkipWithError("the compressed frame does not decode");
  for (auto _ : state) benchmark::DoNotOptimize(decompressor.Compressed(frame).datagram.data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1440);
}
BENCHMARK(VjCompressedSegment);

void PlainSegmentCopy(benchmark::State& state) {
  const auto datagram = ratimo::test::vj::Datagram(FullSegment());
  std::vector<std::uint8_t> copy(datagram.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), datagram.data(), datagram.size());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1440);
}
BENCHMARK(PlainSegmentCopy);

}  // namespace
