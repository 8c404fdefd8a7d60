#include "platform/capture/statistics_filter.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>

#include <algorithm>

namespace ratimo::capture {
namespace {

// Bytes of each packet copied into the ring: only its length matters.
constexpr std::uint32_t kSnapLength = 1;

// Offsets in an Ethernet frame.
constexpr std::uint32_t kEtherType = 12;
constexpr std::uint32_t kIpv4Source = 26;
constexpr std::uint32_t kIpv4Destination = 30;
constexpr std::uint32_t kIpv6Source = 22;
constexpr std::uint32_t kIpv6Destination = 38;

// Which field of the IP header holds our side and which the other side.
struct Sides {
  std::uint32_t ownIpv4, otherIpv4, ownIpv6, otherIpv6;
};
constexpr Sides kReceived{kIpv4Destination, kIpv4Source, kIpv6Destination, kIpv6Source};
constexpr Sides kSent{kIpv4Source, kIpv4Destination, kIpv6Source, kIpv6Destination};

// IPv6 networks whose hosts are never outside ones.
const std::vector<Ipv6Network>& NeverOutside() {
  static const std::vector<Ipv6Network> networks = {
      {{0xfe, 0x80}, 10},  // link-local
      {{0xff}, 8},         // multicast
      {{}, 128},           // unspecified
  };
  return networks;
}

// A classic BPF program with labels; every jump goes forward. Conditional jumps only ever
// skip the one unconditional jump after them, so no jump offset outgrows its 8 bits however
// long the program gets.
class Program {
 public:
  using Label = std::size_t;

  Label NewLabel() {
    targets_.push_back(kNone);
    return targets_.size() - 1;
  }
  void Place(Label label) { targets_[label] = code_.size(); }

  void Statement(std::uint16_t code, std::uint32_t k) { code_.push_back({BPF_STMT(code, k), kNone}); }
  void LoadWord(std::uint32_t offset) { Statement(BPF_LD | BPF_W | BPF_ABS, offset); }
  void Goto(Label target) { code_.push_back({BPF_STMT(BPF_JMP | BPF_JA, 0), target}); }
  void GotoIfEqual(std::uint32_t k, Label target) {
    code_.push_back({BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 0, 1), kNone});
    Goto(target);
  }
  void GotoIfNotEqual(std::uint32_t k, Label target) {
    code_.push_back({BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 1, 0), kNone});
    Goto(target);
  }

  std::optional<std::vector<sock_filter>> Finish() const {
    if (code_.size() > BPF_MAXINSNS) return std::nullopt;
    std::vector<sock_filter> code;
    for (std::size_t i = 0; i < code_.size(); ++i) {
      sock_filter instruction = code_[i].instruction;
      if (code_[i].target != kNone) instruction.k = static_cast<std::uint32_t>(targets_[code_[i].target] - (i + 1));
      code.push_back(instruction);
    }
    return code;
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Entry {
    sock_filter instruction;
    Label target;  // for an unconditional jump
  };
  std::vector<Entry> code_;
  std::vector<std::size_t> targets_;
};

std::uint32_t Mask(unsigned bits) { return bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits); }

std::uint32_t Word(const std::array<std::uint8_t, 16>& address, unsigned index) {
  return std::uint32_t{address[4 * index]} << 24 | std::uint32_t{address[4 * index + 1]} << 16 |
         std::uint32_t{address[4 * index + 2]} << 8 | address[4 * index + 3];
}

// Goes to `target` when the IPv4 address at `offset` lies in `network`.
void GotoIfIn(Program& program, std::uint32_t offset, const Ipv4Network& network, Program::Label target) {
  program.LoadWord(offset);
  if (network.netmask != 0xFFFFFFFF) program.Statement(BPF_ALU | BPF_AND | BPF_K, network.netmask);
  program.GotoIfEqual(network.address & network.netmask, target);
}

// Goes to `target` when the IPv6 address at `offset` lies in `network`.
void GotoIfIn(Program& program, std::uint32_t offset, const Ipv6Network& network, Program::Label target) {
  const Program::Label outside = program.NewLabel();
  for (unsigned word = 0; word < 4 && network.prefixLength > 32 * word; ++word) {
    const unsigned bits = std::min(32u, network.prefixLength - 32 * word);
    program.LoadWord(offset + 4 * word);
    if (bits < 32) program.Statement(BPF_ALU | BPF_AND | BPF_K, Mask(bits));
    program.GotoIfNotEqual(Word(network.address, word) & Mask(bits), outside);
  }
  program.Goto(target);
  program.Place(outside);
}

void Direction(Program& program, const AdapterAddresses& addresses, const Sides& sides,
               Program::Label keep, Program::Label drop) {
  const Program::Label ipv4 = program.NewLabel(), ipv4Own = program.NewLabel();
  const Program::Label ipv6 = program.NewLabel(), ipv6Own = program.NewLabel();
  program.Statement(BPF_LD | BPF_H | BPF_ABS, kEtherType);
  program.GotoIfEqual(ETH_P_IP, ipv4);
  program.GotoIfEqual(ETH_P_IPV6, ipv6);
  program.Goto(drop);

  program.Place(ipv4);
  for (const auto& own : addresses.ipv4) GotoIfIn(program, sides.ownIpv4, Ipv4Network{own.address, 0xFFFFFFFF}, ipv4Own);
  program.Goto(drop);
  program.Place(ipv4Own);
  for (const auto& network : addresses.ipv4) GotoIfIn(program, sides.otherIpv4, network, drop);
  program.Goto(keep);

  program.Place(ipv6);
  for (const auto& own : addresses.ipv6) GotoIfIn(program, sides.ownIpv6, Ipv6Network{own.address, 128}, ipv6Own);
  program.Goto(drop);
  program.Place(ipv6Own);
  for (const auto& network : NeverOutside()) GotoIfIn(program, sides.otherIpv6, network, drop);
  for (const auto& network : addresses.ipv6) GotoIfIn(program, sides.otherIpv6, network, drop);
  program.Goto(keep);
}

}  // namespace

std::optional<std::vector<sock_filter>> StatisticsFilter(const AdapterAddresses& addresses) {
  Program program;
  const Program::Label received = program.NewLabel(), sent = program.NewLabel();
  const Program::Label keep = program.NewLabel(), drop = program.NewLabel();
  program.LoadWord(SKF_AD_OFF + SKF_AD_PKTTYPE);
  program.GotoIfEqual(PACKET_HOST, received);
  program.GotoIfEqual(PACKET_OUTGOING, sent);
  program.Goto(drop);
  program.Place(received);
  Direction(program, addresses, kReceived, keep, drop);
  program.Place(sent);
  Direction(program, addresses, kSent, keep, drop);
  // Jumps only go forward: the two ends come last.
  program.Place(drop);
  program.Statement(BPF_RET | BPF_K, 0);
  program.Place(keep);
  program.Statement(BPF_RET | BPF_K, kSnapLength);
  return program.Finish();
}

}  // namespace ratimo::capture
