#include "platform/capture/packet_capture.h"

#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/capture/adapter_addresses.h"
#include "platform/capture/capture_records.h"
#include "platform/capture/statistics_filter.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo {
namespace {

constexpr unsigned kBlockSize = 1 << 18;
constexpr unsigned kBlockCount = 16;
constexpr unsigned kFrameSize = 1 << 11;
// A block goes to user space when full or after this long, so a quiet link still counts.
constexpr unsigned kBlockTimeoutMs = 20;
constexpr auto kRecordInterval = std::chrono::seconds(1);

std::string ErrorMessage(int error) { return std::strerror(error); }

bool AttachFilter(int fd, std::vector<sock_filter> code) {
  sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

std::vector<sock_filter> DropAll() { return {BPF_STMT(BPF_RET | BPF_K, 0)}; }

std::uint64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

// One ring on one interface.
class Ring {
 public:
  ~Ring() { Close(); }

  // 0 or an errno.
  int Open(int ifIndex, const std::vector<sock_filter>& filter) {
    Close();
    fd_ = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return errno;
    int version = TPACKET_V3;
    tpacket_req3 request{};
    request.tp_block_size = kBlockSize;
    request.tp_block_nr = kBlockCount;
    request.tp_frame_size = kFrameSize;
    request.tp_frame_nr = kBlockSize / kFrameSize * kBlockCount;
    request.tp_retire_blk_tov = kBlockTimeoutMs;
    if (setsockopt(fd_, SOL_PACKET, PACKET_VERSION, &version, sizeof version) != 0 ||
        setsockopt(fd_, SOL_PACKET, PACKET_RX_RING, &request, sizeof request) != 0)
      return Fail();
    map_ = mmap(nullptr, std::size_t{kBlockSize} * kBlockCount, PROT_READ | PROT_WRITE,
                MAP_SHARED | MAP_LOCKED, fd_, 0);
    if (map_ == MAP_FAILED)  // locked memory may be limited: an unlocked ring works too
      map_ = mmap(nullptr, std::size_t{kBlockSize} * kBlockCount, PROT_READ | PROT_WRITE,
                  MAP_SHARED, fd_, 0);
    if (map_ == MAP_FAILED) {
      map_ = nullptr;
      return Fail();
    }
    if (!AttachFilter(fd_, filter)) return Fail();
    sockaddr_ll local{};
    local.sll_family = AF_PACKET;
    local.sll_protocol = htons(ETH_P_ALL);
    local.sll_ifindex = ifIndex;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return Fail();
    ifIndex_ = ifIndex;
    next_ = 0;
    return 0;
  }

  void Close() {
    if (map_) munmap(map_, std::size_t{kBlockSize} * kBlockCount);
    map_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    ifIndex_ = 0;
  }

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  int IfIndex() const { return ifIndex_; }

  bool SetFilter(const std::vector<sock_filter>& filter) { return AttachFilter(fd_, filter); }

  // Drops since the last call (the kernel resets its count when asked).
  std::uint64_t TakeDrops() {
    tpacket_stats_v3 stats{};
    socklen_t size = sizeof stats;
    if (fd_ < 0 || getsockopt(fd_, SOL_PACKET, PACKET_STATISTICS, &stats, &size) != 0) return 0;
    return stats.tp_drops;
  }

  // Adds the packets of every block the kernel has handed over.
  void Drain(capture::StatsCounts& counts) {
    for (;;) {
      auto* block = reinterpret_cast<tpacket_block_desc*>(static_cast<std::uint8_t*>(map_) +
                                                         std::size_t{next_} * kBlockSize);
      auto& header = block->hdr.bh1;
      if (!(__atomic_load_n(&header.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER)) return;
      auto* packet = reinterpret_cast<std::uint8_t*>(block) + header.offset_to_first_pkt;
      for (std::uint32_t i = 0; i < header.num_pkts; ++i) {
        const auto* frame = reinterpret_cast<const tpacket3_hdr*>(packet);
        const auto* link = reinterpret_cast<const sockaddr_ll*>(
            packet + TPACKET_ALIGN(sizeof(tpacket3_hdr)));
        const int direction =
            link->sll_pkttype == PACKET_OUTGOING ? capture::kTransmitted : capture::kReceived;
        counts.packets[direction] += 1;
        counts.bytes[direction] += frame->tp_len;
        counts.packets[capture::kAll] += 1;
        counts.bytes[capture::kAll] += frame->tp_len;
        packet += frame->tp_next_offset;
      }
      __atomic_store_n(&header.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
      next_ = (next_ + 1) % kBlockCount;
    }
  }

 private:
  int Fail() {
    const int error = errno;
    Close();
    return error;
  }

  int fd_ = -1;
  void* map_ = nullptr;
  int ifIndex_ = 0;
  unsigned next_ = 0;
};

class PacketCaptureHandle final : public ICaptureHandle {
 public:
  explicit PacketCaptureHandle(std::string device)
      : device_(std::move(device)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~PacketCaptureHandle() override {
    if (wake_ >= 0) close(wake_);
  }

  // 0 or an errno.
  int Open() {
    if (wake_ < 0) return errno;
    const unsigned index = if_nametoindex(device_.c_str());
    if (index == 0) return errno ? errno : ENODEV;
    const int error = ring_.Open(static_cast<int>(index), filter_);
    nextRecordUs_ = MonotonicMicros() + Micros(kRecordInterval);
    return error;
  }

  // The address given is what the adapter list saw; from here on the filter follows what the
  // interface has, so a new lease, a moved prefix or IPv6 addresses count as they come.
  bool SetFilter(std::uint32_t address, std::uint32_t netmask,
                 const std::array<std::uint8_t, 6>&) override {
    listed_.ipv4 = {{address, netmask}};
    addressEvents_ = std::make_unique<netlink::RtnlSocket>(RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR);
    if (FollowAddresses()) return true;
    error_ = "Driver error: cannot set filter.";
    return false;
  }

  ReadResult Read(std::span<std::uint8_t> buffer) override {
    for (;;) {
      if (WakeRequested()) return {ReadStatus::Woken, 0};
      const std::uint64_t now = MonotonicMicros();
      if (now >= nextRecordUs_) {
        nextRecordUs_ = now + Micros(kRecordInterval);
        std::lock_guard lock(countsMutex_);
        if (!ring_.IsOpen() || linkDown_) return LinkDownNow();
        ring_.Drain(counts_);
        return Emit(buffer, now);
      }
      pollfd fds[3] = {{ring_.Fd(), POLLIN, 0}, {wake_, POLLIN, 0}, {AddressEventsFd(), POLLIN, 0}};
      const int waitMs = static_cast<int>((nextRecordUs_ - now + 999) / 1000);
      if (poll(fds, 3, waitMs) < 0 && errno != EINTR) {
        error_ = "read error: " + ErrorMessage(errno);
        return {ReadStatus::Failed, 0};
      }
      if (fds[0].revents & POLLERR) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(ring_.Fd(), SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == ENETDOWN || error == ENXIO || error == ENODEV) {
          linkDown_ = true;
        } else if (error) {
          error_ = "read error: " + ErrorMessage(error);
          return {ReadStatus::Failed, 0};
        }
      }
      if (fds[0].revents & POLLIN) {
        std::lock_guard lock(countsMutex_);
        ring_.Drain(counts_);
      }
      if (fds[2].revents & POLLIN) {
        addressEvents_->DiscardEvents();  // what changed is read again whole
        FollowAddresses();
      }
    }
  }

  ReadResult Flush(std::span<std::uint8_t> buffer) override {
    std::lock_guard lock(countsMutex_);
    if (ring_.IsOpen()) ring_.Drain(counts_);
    return Emit(buffer, MonotonicMicros());
  }

  void Wake() override {
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }

  std::string ErrorText() const override { return error_; }

  std::uint64_t Dropped() override { return dropped_ += ring_.TakeDrops(); }

 private:
  static std::uint64_t Micros(std::chrono::microseconds span) {
    return static_cast<std::uint64_t>(span.count());
  }

  bool WakeRequested() const {
    pollfd fd{wake_, POLLIN, 0};
    return poll(&fd, 1, 0) > 0;
  }

  // The adapter is down or gone: what was counted before stays for the next record. A ring
  // on an interface that was deleted never hears of it again, so it is opened anew once the
  // name exists again; one that was only set down comes back by itself.
  ReadResult LinkDownNow() {
    const unsigned index = if_nametoindex(device_.c_str());
    char name[IF_NAMESIZE] = {};
    const bool sameLink = ring_.IsOpen() && index == static_cast<unsigned>(ring_.IfIndex()) &&
                          if_indextoname(index, name) && device_ == name;
    if (!sameLink) {
      if (ring_.IsOpen()) ring_.Drain(counts_);
      dropped_ += ring_.TakeDrops();
      ring_.Close();
      if (index != 0 && ring_.Open(static_cast<int>(index), filter_) == 0) FollowAddresses();
    }
    linkDown_ = !ring_.IsOpen() || !Running(index);
    return {ReadStatus::LinkDown, 0};
  }

  int AddressEventsFd() const { return addressEvents_ ? addressEvents_->Fd() : -1; }

  // Builds the filter from the interface's addresses now (the listed one when they cannot be
  // read) and swaps it in. The kernel swaps a socket's filter at once: each packet meets either
  // the old filter or the new one, and what is in the ring stays counted.
  bool FollowAddresses() {
    int error = 0;
    const int index = ring_.IsOpen() ? ring_.IfIndex()
                                     : static_cast<int>(if_nametoindex(device_.c_str()));
    netlink::RtnlSocket requests;
    const auto now = capture::ReadAdapterAddresses(requests, index, error);
    const auto code = capture::StatisticsFilter(now ? *now : listed_);
    if (!code) return false;
    filter_ = *code;
    return !ring_.IsOpen() || ring_.SetFilter(filter_);
  }

  static bool Running(unsigned index) {
    char name[IF_NAMESIZE] = {};
    if (!if_indextoname(index, name)) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::memcpy(request.ifr_name, name, sizeof name);
    const bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP);
    close(fd);
    return up;
  }

  ReadResult Emit(std::span<std::uint8_t> buffer, std::uint64_t nowUs) {
    std::vector<std::uint8_t> record;
    capture::AppendStatsRecord(record, static_cast<std::uint32_t>(nowUs / 1'000'000),
                               static_cast<std::uint32_t>(nowUs % 1'000'000), counts_);
    if (record.size() > buffer.size()) {
      error_ = "read error: buffer too small";
      return {ReadStatus::Failed, 0};
    }
    std::memcpy(buffer.data(), record.data(), record.size());
    counts_ = {};
    return {ReadStatus::Data, record.size()};
  }

  std::string device_;
  int wake_;
  // Guards the ring's blocks and the counts between the reading thread and a Flush; the ring
  // is opened and closed by the reading thread only, so its poll needs no lock.
  std::mutex countsMutex_;
  Ring ring_;
  std::vector<sock_filter> filter_ = DropAll();
  capture::AdapterAddresses listed_;
  std::unique_ptr<netlink::RtnlSocket> addressEvents_;
  capture::StatsCounts counts_;
  std::uint64_t nextRecordUs_ = 0;
  bool linkDown_ = false;
  std::uint64_t dropped_ = 0;
  std::string error_;
};

}  // namespace

std::unique_ptr<ICaptureHandle> PacketCaptureDriver::Open(const std::string& device,
                                                          std::string& error) {
  auto handle = std::make_unique<PacketCaptureHandle>(device);
  if (const int code = handle->Open(); code != 0) {
    error = ErrorMessage(code);
    return nullptr;
  }
  return handle;
}

}  // namespace ratimo
