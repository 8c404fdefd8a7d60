/*
 * Joins IpStack to a TUN device. SendDatagram counts outgoing SYNs and request-starting segments,
 * then writes each datagram to the device. A reader thread started in the constructor polls the
 * device and the stop eventfd and hands each datagram read to stack_.Input. The destructor signals
 * stop and joins the reader before closing both descriptors, so the reader never touches a closed
 * one.
 */
#include "tests/probe_ip/tun_link.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>

#include "tests/probe_ip/packets.h"

namespace ratimo::probe::test {

int OpenTunWhenUp(const rig::Netns& ns, const std::string& ifname) {
  const int fd = rig::openTun(ns, ifname);
  const std::string command = "ip -n " + ns.name() + " -o link show " + ifname;
  // Checks the link up to 200 times, 20 ms apart (about 4 s), until neither NO-CARRIER nor "qdisc
  // noop" shows. The descriptor is returned even if the link never comes up.
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::string state;
    if (FILE* out = popen(command.c_str(), "r")) {
      char line[512];
      while (fgets(line, sizeof line, out)) state += line;
      pclose(out);
    }
    if (state.find("NO-CARRIER") == std::string::npos && state.find("qdisc noop") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fd;
}

TunLink::TunLink(int fd, IpStack& stack)
    : fd_(fd), stop_(eventfd(0, EFD_CLOEXEC)), stack_(stack), reader_(&TunLink::Read, this) {}

TunLink::~TunLink() {
  const std::uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  reader_.join();
  close(stop_);
  close(fd_);
}

int TunLink::SendDatagram(std::span<const std::uint8_t> datagram) {
  if (IsTcpSyn(datagram)) ++syns_;
  if (Protocol(datagram) == 6) {
    const auto data = TcpPayload(datagram);
    if (StartsWith(data, "GET ") || StartsWith(data, "POST ")) ++requests_;
  }
  return write(fd_, datagram.data(), datagram.size()) == static_cast<ssize_t>(datagram.size()) ? 0 : -1;
}

void TunLink::Read() {
  std::array<std::uint8_t, 65536> buffer;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_, POLLIN, 0}};
  // A poll error or the stop signal ends the loop.
  while (poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
    if (!(fds[0].revents & POLLIN)) continue;
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    // The 65536-byte buffer holds the largest IPv4 datagram; only the n bytes read are passed on.
    if (n > 0) stack_.Input(std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(n)));
  }
}

}  // namespace ratimo::probe::test
