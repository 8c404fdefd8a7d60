#include "tests/measurement/bpf_refusal.h"

#include <linux/bpf.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace ratimo::test {
namespace {

constexpr int kCapBpf = 39;  // not in every libc's headers yet

struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
};

bool Get(Capabilities& caps) { return syscall(SYS_capget, &caps.header, caps.data) == 0; }
bool Set(Capabilities& caps) { return syscall(SYS_capset, &caps.header, caps.data) == 0; }

// Sets or clears the effective bits of CAP_SYS_ADMIN and CAP_BPF; the permitted set keeps
// them, so they can come back.
bool Effective(bool on) {
  Capabilities caps;
  if (!Get(caps)) return false;
  for (const int cap : {CAP_SYS_ADMIN, kCapBpf}) {
    auto& word = caps.data[cap / 32].effective;
    const unsigned bit = 1u << (cap % 32);
    if (on) word |= caps.data[cap / 32].permitted & bit;
    else word &= ~bit;
  }
  return Set(caps);
}

}  // namespace

bool BpfAllowed() {
  bpf_attr attr{};
  attr.map_type = BPF_MAP_TYPE_PERCPU_ARRAY;
  attr.key_size = 4;
  attr.value_size = 16;
  attr.max_entries = 1;
  const long fd = syscall(SYS_bpf, BPF_MAP_CREATE, &attr, sizeof attr);
  if (fd < 0) return false;
  close(static_cast<int>(fd));
  return true;
}

BpfRefusal::BpfRefusal(bool refuse) : refused_(refuse && Effective(false)) {}

BpfRefusal::~BpfRefusal() {
  if (refused_) Effective(true);
}

}  // namespace ratimo::test
