// eBPF refused for real: the calling thread (and the threads it starts meanwhile) loses the
// capabilities the kernel asks for before it loads a program or makes a map, as in a sandbox
// that does not grant them.
#pragma once

namespace ratimo::test {

// Whether this thread may make eBPF maps now.
bool BpfAllowed();

class BpfRefusal {
 public:
  // Refuses only when `refuse`; gives the capabilities back when it ends.
  explicit BpfRefusal(bool refuse = true);
  ~BpfRefusal();
  BpfRefusal(const BpfRefusal&) = delete;
  BpfRefusal& operator=(const BpfRefusal&) = delete;

 private:
  bool refused_ = false;
};

}  // namespace ratimo::test
