/*
 * Holds small appends in memory and writes them out in large pieces, retrying interrupted writes
 * until every byte is out.
 */
#include "probe/http/buffered_file.h"

#include <unistd.h>

#include <cerrno>

namespace ratimo::probe::http {
namespace {

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    // A zero-byte write counts as failure, so the loop cannot spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void BufferedFile::Open(int fd) {
  Close();
  fd_ = fd;
  held_.reserve(kBufferSize);
}

bool BufferedFile::Append(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return false;
  // With 60 KB held, a 10 KB piece first flushes the 60 KB and is then held alone.
  if (held_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  // A piece as large as the buffer goes straight to the file.
  if (bytes.size() >= kBufferSize) return WriteAll(fd_, bytes);
  held_.insert(held_.end(), bytes.begin(), bytes.end());
  return true;
}

bool BufferedFile::Flush() {
  const bool written = WriteAll(fd_, held_);
  // Emptied even after a failed write, so no bytes are written twice.
  held_.clear();
  return written;
}

bool BufferedFile::Close() {
  if (fd_ < 0) return true;
  const bool written = Flush();
  const bool closed = close(fd_) == 0;
  fd_ = -1;
  return written && closed;
}

}  // namespace ratimo::probe::http
