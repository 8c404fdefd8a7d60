/*
 * Counts in a per-CPU BPF array map that outlives every program attached to the socket. Create
 * makes the map and test-loads a program so that a refusing kernel is known at once. Each Attach
 * loads a new program for the given addresses that adds to the same map, so swapping filters keeps
 * what was counted. Drain sums each direction's entry over the CPUs and adds only the growth since
 * the previous Drain.
 */
#include "platform/capture/kernel_counter.h"

#include <linux/bpf.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ratimo::capture {
namespace {

// Returns a descriptor or 0 on success, and -1 with errno set on failure.
long Bpf(int command, bpf_attr& attr) { return syscall(SYS_bpf, command, &attr, sizeof attr); }

// How many CPUs a per-CPU map holds a value for: every possible one ("0-3,6").
unsigned PossibleCpus() {
  std::ifstream in("/sys/devices/system/cpu/possible");
  std::string list;
  std::getline(in, list);
  unsigned count = 0;
  for (std::size_t at = 0; at < list.size();) {
    unsigned first = 0, last = 0;
    int used = 0;
    // The range form is tried first. For "0-3,6", "0-3" adds 4; then "6" fails the range form and
    // matches the single form, adding 1, for a total of 5.
    if (std::sscanf(list.c_str() + at, "%u-%u%n", &first, &last, &used) == 2 ||
        std::sscanf(list.c_str() + at, "%u%n", &first, &used) == 1) {
      // A single number leaves last at 0 (reset on every pass), so it counts as one CPU.
      if (last < first) last = first;
      count += last - first + 1;
    }
    // Nothing parsed ends the loop: an empty or unreadable file gives 0, which Create reports as
    // ENOENT.
    if (used == 0) break;
    at += static_cast<std::size_t>(used) + 1;  // the comma
    last = 0;
  }
  return count;
}

// The counting program for `addresses` loaded into the kernel: its descriptor, or -1 with errno.
int LoadCounter(const AdapterAddresses& addresses, int countersFd) {
  const auto code = StatisticsCounter(addresses, countersFd);
  if (!code) {
    // StatisticsCounter gives nullopt when the program would exceed BPF_MAXINSNS.
    errno = E2BIG;
    return -1;
  }
  bpf_attr load{};
  load.prog_type = BPF_PROG_TYPE_SOCKET_FILTER;
  load.insns = reinterpret_cast<std::uint64_t>(code->data());
  load.insn_cnt = static_cast<std::uint32_t>(code->size());
  load.license = reinterpret_cast<std::uint64_t>("Dual BSD/GPL");
  return static_cast<int>(Bpf(BPF_PROG_LOAD, load));
}

}  // namespace

std::unique_ptr<KernelCounter> KernelCounter::Create(int& error) {
  const unsigned cpus = PossibleCpus();
  if (cpus == 0) {
    error = ENOENT;
    return nullptr;
  }
  bpf_attr attr{};
  attr.map_type = BPF_MAP_TYPE_PERCPU_ARRAY;
  attr.key_size = sizeof(std::uint32_t);
  attr.value_size = sizeof(KernelCounts);
  attr.max_entries = kKernelCountEntries;
  std::strncpy(attr.map_name, "ratimo_counts", sizeof attr.map_name - 1);
  const int fd = static_cast<int>(Bpf(BPF_MAP_CREATE, attr));
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // The counter owns the map descriptor from here, so returning null below destroys it and closes
  // the map.
  std::unique_ptr<KernelCounter> counter(new KernelCounter(fd, cpus));
  // The kernel may still refuse the program (a sandbox, a kernel without the instructions).
  const int program = LoadCounter({}, fd);
  if (program < 0) {
    error = errno;
    return nullptr;
  }
  close(program);
  return counter;
}

KernelCounter::~KernelCounter() {
  Close();
  close(countersFd_);
}

bool KernelCounter::Attach(int fd, const AdapterAddresses& addresses) {
  const int program = LoadCounter(addresses, countersFd_);
  if (program < 0) return false;
  // The socket holds the program from here on.
  const bool attached = setsockopt(fd, SOL_SOCKET, SO_ATTACH_BPF, &program, sizeof program) == 0;
  close(program);
  return attached;
}

bool KernelCounter::Total(std::uint32_t direction, KernelCounts& total) const {
  // A per-CPU lookup writes one value for every possible CPU, which is why the buffer holds cpus_
  // entries.
  std::vector<KernelCounts> perCpu(cpus_);
  bpf_attr attr{};
  attr.map_fd = static_cast<std::uint32_t>(countersFd_);
  attr.key = reinterpret_cast<std::uint64_t>(&direction);
  attr.value = reinterpret_cast<std::uint64_t>(perCpu.data());
  if (Bpf(BPF_MAP_LOOKUP_ELEM, attr) != 0) return false;
  total = {};
  for (const KernelCounts& cpu : perCpu) {
    total.packets += cpu.packets;
    total.bytes += cpu.bytes;
  }
  return true;
}

void KernelCounter::Drain(StatsCounts& counts) {
  for (const std::uint32_t direction : {std::uint32_t{kReceived}, std::uint32_t{kTransmitted}}) {
    KernelCounts total;
    // An entry that cannot be read is skipped with drained_ unchanged, so its growth is added by a
    // later Drain.
    if (!Total(direction, total)) continue;
    // Unsigned differences: drained 100 and a total of 130 adds 30. Both directions also feed
    // kAll.
    const std::uint64_t packets = total.packets - drained_[direction].packets;
    const std::uint64_t bytes = total.bytes - drained_[direction].bytes;
    counts.packets[direction] += packets;
    counts.bytes[direction] += bytes;
    counts.packets[kAll] += packets;
    counts.bytes[kAll] += bytes;
    drained_[direction] = total;
  }
}

}  // namespace ratimo::capture
