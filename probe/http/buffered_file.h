// A document's file as the transfer fills it: body bytes collect in memory and go to the file
// in large writes, since a download arrives in segments of about 1.4 KB and a system call per
// segment is dear where system calls are trapped (a virtual machine). Close writes the rest.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace ratimo::probe::http {

class BufferedFile {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  BufferedFile() = default;
  ~BufferedFile() { Close(); }
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // Takes over `fd` (an open file; a file still open is closed first, with what it holds).
  void Open(int fd);
  bool IsOpen() const { return fd_ >= 0; }
  // False when a write failed: bytes before it may be in the file, none after it.
  bool Append(std::span<const std::uint8_t> bytes);
  // Writes what is held and closes; false when a write failed. Closed already: true.
  bool Close();

 private:
  bool Flush();

  int fd_ = -1;
  std::vector<std::uint8_t> held_;
};

}  // namespace ratimo::probe::http
