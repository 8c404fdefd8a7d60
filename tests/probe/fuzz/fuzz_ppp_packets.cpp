// libFuzzer: LCP and IPCP packets through their automata (option parsing of Configure
// requests, Naks and Rejects), PAP and CHAP packet data, and the PPP protocol field. The first
// byte picks the target; the engine runs without a session, so it sends nothing.
#include <cstddef>
#include <cstdint>

#include "platform/fake/virtual_time.h"
#include "probe/core/timers.h"
#include "probe/ppp/engine.h"
#include "probe/wire/chap.h"
#include "probe/wire/pap.h"
#include "probe/wire/ppp.h"

namespace {

void Ignore(int, int, std::intptr_t) {}

struct Harness {
  ratimo::fake::VirtualClock clock;
  ratimo::probe::Timers timers{clock};
  ratimo::probe::PppEngine engine{timers};
  Harness() {
    engine.Init(Ignore);
    const std::uint32_t mru = 1400;
    const PppConfigRequest requests[] = {{PPP_CONFIG_WANT_PAP, 0, nullptr},
                                         {PPP_CONFIG_WANT_CHAP, 0, nullptr},
                                         {PPP_CONFIG_MRU, 4, &mru},
                                         {PPP_CONFIG_IP_ADDRESS, 0, nullptr},
                                         {PPP_CONFIG_PRIMARY_DNS, 0, nullptr},
                                         {PPP_CONFIG_VJ_COMPRESSION, 0, nullptr}};
    for (const auto& r : requests) engine.Config(&r);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ratimo::probe;
  static Harness harness;
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
    case 1: {
      Fsm& fsm = data[0] % 5 == 0 ? harness.engine.LcpFsm() : harness.engine.IpcpFsm();
      if (fsm.State() == FsmState::kInitial) fsm.Open(true);
      if (const auto packet = wire::ControlPacket::Check(rest))
        fsm.Input(packet->Code(), packet->Identifier(), packet->Data(), packet->Bytes());
      break;
    }
    case 2:
      wire::ParsePapRequest(rest);
      wire::ParsePapMessage(rest);
      break;
    case 3:
      wire::ParseChapValue(rest);
      break;
    default:
      wire::ParseProtocolField(rest, true);
      wire::ParseConfigOptions(rest);
      break;
  }
  harness.timers.RunDue();
  return 0;
}
