/*
 * Keeps up to kCapacity frames in preallocated buffers whose iovecs and mmsghdrs are linked once
 * in the constructor. Hold then only copies bytes and sets a length, and Flush passes the filled
 * prefix to sendmmsg.
 */
#include "platform/rawether/held_frames.h"

#include <cerrno>
#include <cstring>

namespace ratimo::rawether {

HeldFrames::HeldFrames(int socketFd) : socket_(socketFd), frames_(kCapacity) {
  for (std::size_t i = 0; i < kCapacity; ++i) {
    parts_[i].iov_base = frames_[i].data();
    messages_[i].msg_hdr.msg_iov = &parts_[i];
    messages_[i].msg_hdr.msg_iovlen = 1;
  }
}

bool HeldFrames::Hold(std::span<const std::uint8_t> frame) {
  if (frame.size() > kMaxFrameSize) return false;
  // Refusals from this flush are not reported to the caller of Hold.
  if (count_ == kCapacity) Flush();
  std::memcpy(frames_[count_].data(), frame.data(), frame.size());
  parts_[count_].iov_len = frame.size();
  ++count_;
  return true;
}

std::size_t HeldFrames::Flush() {
  std::size_t refused = 0;
  for (std::size_t at = 0; at < count_;) {
    // sendmmsg may send fewer frames than asked; the loop resumes at the first unsent one.
    const int sent = ::sendmmsg(socket_, &messages_[at], static_cast<unsigned>(count_ - at), 0);
    if (sent > 0) {
      at += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {  // the first frame left was refused: it is lost, the rest still go
      // Any outcome other than progress or EINTR skips one frame, so the loop always ends.
      // Example: with 5 held, 2 sent and then a failure, refused becomes 1 and sending resumes at
      // frame 3.
      ++refused;
      ++at;
    }
  }
  count_ = 0;
  return refused;
}

}  // namespace ratimo::rawether
