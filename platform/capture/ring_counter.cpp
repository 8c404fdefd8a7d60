/*
 * Counts where eBPF is refused. SetUp sets up a TPACKET_V3 ring of 16 blocks of 256 KiB and maps
 * it, and Attach installs the classic filter. Drain walks the blocks in ring order from next_,
 * counting each frame by direction and length, and hands each block back to the kernel. next_
 * lasts between drains, so the next Drain resumes at the first block not yet read.
 */
#include "platform/capture/ring_counter.h"

#include <linux/if_packet.h>
#include <sys/mman.h>
#include <sys/socket.h>

#include <cerrno>

namespace ratimo::capture {
namespace {

constexpr unsigned kBlockSize = 1 << 18;
constexpr unsigned kBlockCount = 16;
constexpr unsigned kFrameSize = 1 << 11;
constexpr std::size_t kRingSize = std::size_t{kBlockSize} * kBlockCount;
// A block goes to user space when full or after this long, so a quiet link still counts.
constexpr unsigned kBlockTimeoutMs = 20;

}  // namespace

int RingCounter::SetUp(int fd) {
  int version = TPACKET_V3;
  tpacket_req3 request{};
  request.tp_block_size = kBlockSize;
  request.tp_block_nr = kBlockCount;
  request.tp_frame_size = kFrameSize;
  // 2048-byte frames: 262144 / 2048 = 128 per block, times 16 = 2048 frames.
  request.tp_frame_nr = kBlockSize / kFrameSize * kBlockCount;
  request.tp_retire_blk_tov = kBlockTimeoutMs;
  if (setsockopt(fd, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
      setsockopt(fd, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
    return errno;
  map_ = mmap(nullptr, kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_LOCKED, fd, 0);
  if (map_ == MAP_FAILED)  // locked memory may be limited: an unlocked ring works too
    map_ = mmap(nullptr, kRingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map_ == MAP_FAILED) {
    map_ = nullptr;
    return errno;
  }
  // A newly set-up ring is read from its first block.
  next_ = 0;
  return 0;
}

void RingCounter::TearDown() {
  // map_ is null after a failed SetUp or an earlier TearDown, and then nothing is unmapped.
  if (map_) munmap(map_, kRingSize);
  map_ = nullptr;
}

bool RingCounter::Attach(int fd, const AdapterAddresses& addresses) {
  auto code = StatisticsFilter(addresses);
  if (!code) return false;
  sock_fprog program{static_cast<unsigned short>(code->size()), code->data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

void RingCounter::Drain(StatsCounts& counts) {
  if (!map_) return;
  for (;;) {
    auto* block = reinterpret_cast<tpacket_block_desc*>(static_cast<std::uint8_t*>(map_) +
                                                       std::size_t{next_} * kBlockSize);
    auto& header = block->hdr.bh1;
    // A block the kernel still owns ends this Drain; the next one starts again at this block.
    if (!(__atomic_load_n(&header.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) return;
    auto* packet = reinterpret_cast<std::uint8_t*>(block) + header.offset_to_first_pkt;
    for (std::uint32_t i = 0; i < header.num_pkts; ++i) {
      const auto* frame = reinterpret_cast<const tpacket3_hdr*>(packet);
      const auto* link =
          reinterpret_cast<const sockaddr_ll*>(packet + TPACKET_ALIGN(sizeof(tpacket3_hdr)));
      // Frames other than PACKET_OUTGOING count as received.
      const int direction = link->sll_pkttype == PACKET_OUTGOING ? kTransmitted : kReceived;
      counts.packets[direction] += 1;
      // tp_len is the frame's full length, not the one byte the filter copied.
      counts.bytes[direction] += frame->tp_len;
      counts.packets[kAll] += 1;
      counts.bytes[kAll] += frame->tp_len;
      packet += frame->tp_next_offset;
    }
    // The release store hands the block back only after all its frames have been read.
    __atomic_store_n(&header.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
    // The ring wraps: after block 15 comes block 0.
    next_ = (next_ + 1) % kBlockCount;
  }
}

}  // namespace ratimo::capture
