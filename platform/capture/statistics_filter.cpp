#include "platform/capture/statistics_filter.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>

#include <algorithm>
#include <cstddef>

#include "platform/capture/capture_records.h"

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
constexpr Sides kReceivedSides{kIpv4Destination, kIpv4Source, kIpv6Destination, kIpv6Source};
constexpr Sides kSentSides{kIpv4Source, kIpv4Destination, kIpv6Source, kIpv6Destination};

// IPv6 networks whose hosts are never outside ones.
const std::vector<Ipv6Network>& NeverOutside() {
  static const std::vector<Ipv6Network> networks = {
      {{0xfe, 0x80}, 10},  // link-local
      {{0xff}, 8},         // multicast
      {{}, 128},           // unspecified
  };
  return networks;
}

// The decision as steps with labels, every jump going forward; written out as classic BPF or
// as eBPF. The accumulator is classic BPF's A, eBPF's r0 (where its packet loads leave a word).
class Program {
 public:
  using Label = std::size_t;

  Label NewLabel() {
    targets_.push_back(kNone);
    return targets_.size() - 1;
  }
  void Place(Label label) { targets_[label] = steps_.size(); }

  void LoadPacketType() { steps_.push_back({Op::LoadPacketType, 0, kNone}); }
  void LoadHalf(std::uint32_t offset) { steps_.push_back({Op::LoadHalf, offset, kNone}); }
  void LoadWord(std::uint32_t offset) { steps_.push_back({Op::LoadWord, offset, kNone}); }
  void And(std::uint32_t k) { steps_.push_back({Op::And, k, kNone}); }
  void Goto(Label target) { steps_.push_back({Op::Goto, 0, target}); }
  void GotoIfEqual(std::uint32_t k, Label target) { steps_.push_back({Op::IfEqual, k, target}); }
  void GotoIfNotEqual(std::uint32_t k, Label target) { steps_.push_back({Op::IfNotEqual, k, target}); }
  // The frame counts in direction `direction` (kReceived or kTransmitted).
  void Keep(std::uint32_t direction) { steps_.push_back({Op::Keep, direction, kNone}); }
  void Drop() { steps_.push_back({Op::Drop, 0, kNone}); }

  // Conditional jumps only ever skip the one unconditional jump after them, so no jump offset
  // outgrows its 8 bits however long the program gets.
  std::optional<std::vector<sock_filter>> Classic() const {
    const auto at = Positions([](Op op) { return op == Op::IfEqual || op == Op::IfNotEqual ? 2u : 1u; },
                              std::vector<bool>(steps_.size(), true));
    std::vector<sock_filter> code;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      const Step& step = steps_[i];
      const auto jumpTo = [&] {
        const std::size_t from = code.size() + 1;
        code.push_back(BPF_STMT(BPF_JMP | BPF_JA, static_cast<std::uint32_t>(at[targets_[step.target]] - from)));
      };
      switch (step.op) {
        case Op::LoadPacketType: code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE))); break;
        case Op::LoadHalf: code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, step.k)); break;
        case Op::LoadWord: code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, step.k)); break;
        case Op::And: code.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, step.k)); break;
        case Op::Goto: jumpTo(); break;
        case Op::IfEqual:
          code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, step.k, 0, 1));
          jumpTo();
          break;
        case Op::IfNotEqual:
          code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, step.k, 1, 0));
          jumpTo();
          break;
        case Op::Keep: code.push_back(BPF_STMT(BPF_RET | BPF_K, kSnapLength)); break;
        case Op::Drop: code.push_back(BPF_STMT(BPF_RET | BPF_K, 0)); break;
      }
    }
    if (code.size() > BPF_MAXINSNS) return std::nullopt;
    return code;
  }

  // r6 holds the packet (the packet loads need it there); a kept frame stores its direction
  // as the map key on the stack and goes to the tail, which adds it to the per-CPU counters.
  // Every way out returns 0: the socket gets no frame. The kernel refuses code that no path
  // reaches (an address family without addresses leaves some), so only reached steps are
  // written, and the tail only when some frame can be kept.
  std::optional<std::vector<bpf_insn>> Counting(int countersFd) const {
    const std::vector<bool> reached = Reached();
    const auto at = Positions([](Op op) { return op == Op::Keep || op == Op::Drop ? 2u : 1u; }, reached);
    constexpr std::size_t kPrologue = 1;
    const std::size_t tail = kPrologue + at.back();
    std::vector<bpf_insn> code{Alu64(BPF_MOV | BPF_X, BPF_REG_6, BPF_REG_1, 0)};
    const auto offsetTo = [&](std::size_t target) {
      return static_cast<std::int16_t>(target - (code.size() + 1));
    };
    bool kept = false;
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      if (!reached[i]) continue;
      const Step& step = steps_[i];
      kept = kept || step.op == Op::Keep;
      const std::size_t target = step.target == kNone ? 0 : kPrologue + at[targets_[step.target]];
      switch (step.op) {
        case Op::LoadPacketType:
          code.push_back(Insn(BPF_LDX | BPF_MEM | BPF_W, BPF_REG_0, BPF_REG_6, offsetof(__sk_buff, pkt_type), 0));
          break;
        case Op::LoadHalf: code.push_back(Insn(BPF_LD | BPF_ABS | BPF_H, 0, 0, 0, static_cast<std::int32_t>(step.k))); break;
        case Op::LoadWord: code.push_back(Insn(BPF_LD | BPF_ABS | BPF_W, 0, 0, 0, static_cast<std::int32_t>(step.k))); break;
        case Op::And: code.push_back(Insn(BPF_ALU | BPF_AND | BPF_K, BPF_REG_0, 0, 0, static_cast<std::int32_t>(step.k))); break;
        case Op::Goto: code.push_back(Insn(BPF_JMP | BPF_JA, 0, 0, offsetTo(target), 0)); break;
        // 32-bit compares: the loaded word is unsigned, an immediate would be sign-extended.
        case Op::IfEqual:
          code.push_back(Insn(BPF_JMP32 | BPF_JEQ | BPF_K, BPF_REG_0, 0, offsetTo(target), static_cast<std::int32_t>(step.k)));
          break;
        case Op::IfNotEqual:
          code.push_back(Insn(BPF_JMP32 | BPF_JNE | BPF_K, BPF_REG_0, 0, offsetTo(target), static_cast<std::int32_t>(step.k)));
          break;
        case Op::Keep:
          code.push_back(Insn(BPF_ST | BPF_MEM | BPF_W, BPF_REG_10, 0, -4, static_cast<std::int32_t>(step.k)));
          code.push_back(Insn(BPF_JMP | BPF_JA, 0, 0, offsetTo(tail), 0));
          break;
        case Op::Drop: Return(code); break;
      }
    }
    if (kept) Tail(code, countersFd);
    if (code.size() > BPF_MAXINSNS) return std::nullopt;
    return code;
  }

 private:
  enum class Op { LoadPacketType, LoadHalf, LoadWord, And, Goto, IfEqual, IfNotEqual, Keep, Drop };
  static constexpr std::size_t kNone = ~std::size_t{0};
  struct Step {
    Op op;
    std::uint32_t k;
    Label target;  // for the jumps
  };

  // r0 = lookup(map, &key); if found, packets += 1 and bytes += the frame's length.
  static void Tail(std::vector<bpf_insn>& code, int countersFd) {
    code.push_back(Insn(BPF_LD | BPF_DW | BPF_IMM, BPF_REG_1, BPF_PSEUDO_MAP_FD, 0, countersFd));
    code.push_back(Insn(0, 0, 0, 0, 0));
    code.push_back(Alu64(BPF_MOV | BPF_X, BPF_REG_2, BPF_REG_10, 0));
    code.push_back(Alu64(BPF_ADD | BPF_K, BPF_REG_2, 0, -4));
    code.push_back(Insn(BPF_JMP | BPF_CALL, 0, 0, 0, BPF_FUNC_map_lookup_elem));
    code.push_back(Insn(BPF_JMP | BPF_JEQ | BPF_K, BPF_REG_0, 0, 4, 0));
    code.push_back(Alu64(BPF_MOV | BPF_K, BPF_REG_1, 0, 1));
    code.push_back(Insn(BPF_STX | BPF_ATOMIC | BPF_DW, BPF_REG_0, BPF_REG_1, offsetof(KernelCounts, packets), BPF_ADD));
    code.push_back(Insn(BPF_LDX | BPF_MEM | BPF_W, BPF_REG_1, BPF_REG_6, offsetof(__sk_buff, len), 0));
    code.push_back(Insn(BPF_STX | BPF_ATOMIC | BPF_DW, BPF_REG_0, BPF_REG_1, offsetof(KernelCounts, bytes), BPF_ADD));
    Return(code);
  }

  static bpf_insn Insn(std::uint8_t code, std::uint8_t dst, std::uint8_t src, std::int16_t off, std::int32_t imm) {
    bpf_insn insn{};
    insn.code = code;
    insn.dst_reg = dst & 0xf;
    insn.src_reg = src & 0xf;
    insn.off = off;
    insn.imm = imm;
    return insn;
  }
  static bpf_insn Alu64(std::uint8_t op, std::uint8_t dst, std::uint8_t src, std::int32_t imm) {
    return Insn(BPF_ALU64 | op, dst, src, 0, imm);
  }
  static void Return(std::vector<bpf_insn>& code) {
    code.push_back(Alu64(BPF_MOV | BPF_K, BPF_REG_0, 0, 0));
    code.push_back(Insn(BPF_JMP | BPF_EXIT, 0, 0, 0, 0));
  }

  // Where each step begins when a step of kind `op` takes `size(op)` instructions and the
  // steps not `written` none; one more entry for the end, so a label placed last has a place.
  std::vector<std::size_t> Positions(unsigned (*size)(Op), const std::vector<bool>& written) const {
    std::vector<std::size_t> at{0};
    for (std::size_t i = 0; i < steps_.size(); ++i) at.push_back(at.back() + (written[i] ? size(steps_[i].op) : 0));
    return at;
  }

  // The steps some path from the first one reaches.
  std::vector<bool> Reached() const {
    std::vector<bool> reached(steps_.size(), false);
    std::vector<std::size_t> next{0};
    while (!next.empty()) {
      const std::size_t i = next.back();
      next.pop_back();
      if (i >= steps_.size() || reached[i]) continue;
      reached[i] = true;
      const Op op = steps_[i].op;
      if (op == Op::Goto || op == Op::IfEqual || op == Op::IfNotEqual) next.push_back(targets_[steps_[i].target]);
      if (op != Op::Goto && op != Op::Keep && op != Op::Drop) next.push_back(i + 1);
    }
    return reached;
  }

  std::vector<Step> steps_;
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
  if (network.netmask != 0xFFFFFFFF) program.And(network.netmask);
  program.GotoIfEqual(network.address & network.netmask, target);
}

// Goes to `target` when the IPv6 address at `offset` lies in `network`.
void GotoIfIn(Program& program, std::uint32_t offset, const Ipv6Network& network, Program::Label target) {
  const Program::Label outside = program.NewLabel();
  for (unsigned word = 0; word < 4 && network.prefixLength > 32 * word; ++word) {
    const unsigned bits = std::min(32u, network.prefixLength - 32 * word);
    program.LoadWord(offset + 4 * word);
    if (bits < 32) program.And(Mask(bits));
    program.GotoIfNotEqual(Word(network.address, word) & Mask(bits), outside);
  }
  program.Goto(target);
  program.Place(outside);
}

void Direction(Program& program, const AdapterAddresses& addresses, const Sides& sides,
               Program::Label keep, Program::Label drop) {
  const Program::Label ipv4 = program.NewLabel(), ipv4Own = program.NewLabel();
  const Program::Label ipv6 = program.NewLabel(), ipv6Own = program.NewLabel();
  program.LoadHalf(kEtherType);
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

// Jumps only go forward: the two ends of each direction come last.
Program Decision(const AdapterAddresses& addresses) {
  Program program;
  const Program::Label received = program.NewLabel(), sent = program.NewLabel();
  const Program::Label keepReceived = program.NewLabel(), keepSent = program.NewLabel();
  const Program::Label drop = program.NewLabel();
  program.LoadPacketType();
  program.GotoIfEqual(PACKET_HOST, received);
  program.GotoIfEqual(PACKET_OUTGOING, sent);
  program.Goto(drop);
  program.Place(received);
  Direction(program, addresses, kReceivedSides, keepReceived, drop);
  program.Place(sent);
  Direction(program, addresses, kSentSides, keepSent, drop);
  program.Place(drop);
  program.Drop();
  program.Place(keepReceived);
  program.Keep(kReceived);
  program.Place(keepSent);
  program.Keep(kTransmitted);
  return program;
}

}  // namespace

std::optional<std::vector<sock_filter>> StatisticsFilter(const AdapterAddresses& addresses) {
  return Decision(addresses).Classic();
}

std::optional<std::vector<bpf_insn>> StatisticsCounter(const AdapterAddresses& addresses, int countersFd) {
  return Decision(addresses).Counting(countersFd);
}

}  // namespace ratimo::capture
