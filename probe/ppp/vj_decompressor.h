// The receive side of Van Jacobson TCP/IP header compression (RFC 1144): one saved IP/TCP
// header per connection slot, refreshed by every uncompressed frame (PPP 0x002F) and moved on
// by the deltas of every compressed one (PPP 0x002D). Each frame comes back as a whole IPv4
// datagram for the stack. Everything read is bounded by what arrived; after an error the
// compressed frames that leave out their slot id are tossed until a frame names its slot again.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "probe/wire/ipv4.h"
#include "probe/wire/pppoe.h"

namespace ratimo::probe {

class VjDecompressor {
 public:
  // The largest datagram the PPPoE session carries.
  static constexpr std::size_t kMaxDatagram = wire::pppoe::kPppMtu;
  // An IP header and a TCP header, each with the most options their length fields allow.
  static constexpr std::size_t kMaxHeader = wire::ipv4::kMaxHeaderSize + 60;

  enum class Outcome { kDatagram, kTossed, kError };
  struct Result {
    Outcome outcome;
    std::span<const std::uint8_t> datagram;  // valid until the next call; empty unless kDatagram
  };
  struct Counters {
    std::uint64_t uncompressed = 0, compressed = 0, tossed = 0, errors = 0;
  };

  // `slots` empty slots (the negotiated maximum slot id + 1); with `slotIdCompressed` a
  // compressed frame may leave out its slot id, meaning the slot of the frame before. Clears
  // the counters.
  void Start(unsigned slots, bool slotIdCompressed);
  // Forgets the slots; frames are errors until the next Start. The counters stay readable.
  void Stop();
  bool Active() const { return !slots_.empty(); }

  Result Uncompressed(std::span<const std::uint8_t> frame);
  Result Compressed(std::span<const std::uint8_t> frame);
  const Counters& Stats() const { return counters_; }

 private:
  struct Slot {
    std::array<std::uint8_t, kMaxHeader> header{};
    std::size_t length = 0;  // 0 while no uncompressed frame has filled the slot
  };
  Result Fail();

  std::vector<Slot> slots_;
  bool slotIdCompressed_ = false;
  std::optional<std::size_t> last_;
  bool toss_ = false;
  std::array<std::uint8_t, kMaxDatagram> out_{};
  Counters counters_;
};

}  // namespace ratimo::probe
