#include "platform/capture/packet_capture.h"

#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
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
#include "platform/capture/kernel_counter.h"
#include "platform/capture/ring_counter.h"
#include "platform/netlink/rtnl_socket.h"

namespace ratimo {
namespace {

constexpr auto kRecordInterval = std::chrono::seconds(1);

std::string ErrorMessage(int error) { return std::strerror(error); }

std::uint64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
}

// Counting in the kernel where it lets us, else through a ring.
std::unique_ptr<capture::FrameCounter> NewCounter() {
  int refused = 0;
  if (auto counter = capture::KernelCounter::Create(refused)) return counter;
  return std::make_unique<capture::RingCounter>();
}

class PacketCaptureHandle final : public ICaptureHandle {
 public:
  explicit PacketCaptureHandle(std::string device)
      : device_(std::move(device)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), counter_(NewCounter()) {}
  ~PacketCaptureHandle() override {
    if (wake_ >= 0) close(wake_);
  }

  // 0 or an errno.
  int Open() {
    if (wake_ < 0) return errno;
    const unsigned index = if_nametoindex(device_.c_str());
    if (index == 0) return errno ? errno : ENODEV;
    const int error = counter_->Open(static_cast<int>(index), addresses_);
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
        if (!counter_->IsOpen() || linkDown_) return LinkDownNow();
        counter_->Drain(counts_);
        return Emit(buffer, now);
      }
      pollfd fds[3] = {{counter_->Fd(), POLLIN, 0}, {wake_, POLLIN, 0}, {AddressEventsFd(), POLLIN, 0}};
      const int waitMs = static_cast<int>((nextRecordUs_ - now + 999) / 1000);
      if (poll(fds, 3, waitMs) < 0 && errno != EINTR) {
        error_ = "read error: " + ErrorMessage(errno);
        return {ReadStatus::Failed, 0};
      }
      if (fds[0].revents & POLLERR) {
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(counter_->Fd(), SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == ENETDOWN || error == ENXIO || error == ENODEV) {
          linkDown_ = true;
        } else if (error) {
          error_ = "read error: " + ErrorMessage(error);
          return {ReadStatus::Failed, 0};
        }
      }
      if (fds[0].revents & POLLIN) {
        std::lock_guard lock(countsMutex_);
        counter_->Drain(counts_);
      }
      if (fds[2].revents & POLLIN) {
        addressEvents_->DiscardEvents();  // what changed is read again whole
        FollowAddresses();
      }
    }
  }

  ReadResult Flush(std::span<std::uint8_t> buffer) override {
    std::lock_guard lock(countsMutex_);
    if (counter_->IsOpen()) counter_->Drain(counts_);
    return Emit(buffer, MonotonicMicros());
  }

  void Wake() override {
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }

  std::string ErrorText() const override { return error_; }

  bool CountsInKernel() const { return dynamic_cast<const capture::KernelCounter*>(counter_.get()); }

  std::uint64_t Dropped() override { return dropped_ += counter_->TakeDrops(); }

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
    const bool sameLink = counter_->IsOpen() && index == static_cast<unsigned>(counter_->IfIndex()) &&
                          if_indextoname(index, name) && device_ == name;
    if (!sameLink) {
      if (counter_->IsOpen()) counter_->Drain(counts_);
      dropped_ += counter_->TakeDrops();
      counter_->Close();
      if (index != 0 && counter_->Open(static_cast<int>(index), addresses_) == 0) FollowAddresses();
    }
    linkDown_ = !counter_->IsOpen() || !Running(index);
    return {ReadStatus::LinkDown, 0};
  }

  int AddressEventsFd() const { return addressEvents_ ? addressEvents_->Fd() : -1; }

  // Counts by the interface's addresses now (the listed one when they cannot be read) from
  // here on.
  bool FollowAddresses() {
    int error = 0;
    const int index = counter_->IsOpen() ? counter_->IfIndex()
                                     : static_cast<int>(if_nametoindex(device_.c_str()));
    netlink::RtnlSocket requests;
    const auto now = capture::ReadAdapterAddresses(requests, index, error);
    addresses_ = now ? *now : listed_;
    return !counter_->IsOpen() || counter_->SetAddresses(addresses_);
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
  std::unique_ptr<capture::FrameCounter> counter_;
  // What counts; nothing until SetFilter.
  capture::AdapterAddresses addresses_;
  capture::AdapterAddresses listed_;
  std::unique_ptr<netlink::RtnlSocket> addressEvents_;
  capture::StatsCounts counts_;
  std::uint64_t nextRecordUs_ = 0;
  bool linkDown_ = false;
  std::uint64_t dropped_ = 0;
  std::string error_;
};

}  // namespace

bool CountsInKernel(const ICaptureHandle& handle) {
  const auto* ours = dynamic_cast<const PacketCaptureHandle*>(&handle);
  return ours && ours->CountsInKernel();
}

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
