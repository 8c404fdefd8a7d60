// Frames a link's receive thread sends while it hands on a batch it took up in one system call:
// held in order and sent together with one sendmmsg once the batch is handed on. Acknowledgements
// answer received segments on that thread, and where each system call is dear (a virtual machine
// that traps them) one call per frame limited the rate; the batch is handed on in microseconds,
// so holding them costs the peer no time worth naming.
#pragma once
#include <sys/socket.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/rawether/raw_link.h"

namespace ratimo::rawether {

class HeldFrames {
 public:
  static constexpr std::size_t kCapacity = 32;

  // Frames go out through `socketFd` (connected or bound, so no address per frame).
  explicit HeldFrames(int socketFd);
  HeldFrames(const HeldFrames&) = delete;
  HeldFrames& operator=(const HeldFrames&) = delete;

  // Keeps a copy of the frame; when kCapacity are held already, they are sent first. False (and
  // nothing held) for a frame longer than kMaxFrameSize.
  bool Hold(std::span<const std::uint8_t> frame);
  // Sends every held frame, in the order they were held. Returns how many the socket refused;
  // those are lost, as on a wire, and nothing is held afterwards.
  std::size_t Flush();
  std::size_t Count() const { return count_; }

 private:
  int socket_;
  std::vector<std::array<std::uint8_t, kMaxFrameSize>> frames_;
  std::array<iovec, kCapacity> parts_{};
  std::array<mmsghdr, kCapacity> messages_{};
  std::size_t count_ = 0;
};

}  // namespace ratimo::rawether
