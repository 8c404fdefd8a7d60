/* Preloaded into linux.uml by the rig.
 *
 * The guest kernel keeps each of its processes' floating-point state in a buffer whose size was
 * fixed when it was built, and restores it with PTRACE_SETREGSET(NT_X86_XSTATE). The host kernel
 * accepts that only with its own full XSAVE size; on CPUs with AMX tile data that is far larger
 * than the guest's buffer, the call fails with EFAULT and the guest panics as soon as init runs.
 *
 * When such a set fails, the state is read back whole, the guest's shorter image is laid over its
 * start (the tail keeps the tracee's own values of the components the guest does not know), and
 * the whole image is set. A set that succeeds on its own is left alone, so on hosts that need no
 * help this library changes nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <elf.h>
#include <errno.h>
#include <stdarg.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/uio.h>

typedef long (*ptrace_fn)(int request, pid_t pid, void *addr, void *data);

/* Larger than any XSAVE area x86 defines (AMX brings it to about 11 KiB). Static, not on the
 * stack: the caller runs on the guest kernel's small stacks. The guest kernel issues its ptrace
 * calls from one host thread at a time, so one buffer serves them all. */
static unsigned char full_state[64 * 1024] __attribute__((aligned(64)));

static long set_over_full_state(ptrace_fn real, pid_t pid, void *addr, const struct iovec *guest) {
  struct iovec full = {full_state, sizeof full_state};
  if (real(PTRACE_GETREGSET, pid, addr, &full) == -1) return -1;
  if (guest->iov_len > full.iov_len) {
    errno = EINVAL;
    return -1;
  }
  memcpy(full_state, guest->iov_base, guest->iov_len);
  return real(PTRACE_SETREGSET, pid, addr, &full);
}

long ptrace(enum __ptrace_request request, ...) {
  static ptrace_fn real;
  if (!real) real = (ptrace_fn)dlsym(RTLD_NEXT, "ptrace");

  va_list args;
  va_start(args, request);
  pid_t pid = va_arg(args, pid_t);
  void *addr = va_arg(args, void *);
  void *data = va_arg(args, void *);
  va_end(args);

  long result = real((int)request, pid, addr, data);
  if (result != -1 || request != PTRACE_SETREGSET || (unsigned long)addr != NT_X86_XSTATE || !data)
    return result;
  int first_error = errno;
  const struct iovec *guest = data;
  if (guest->iov_len >= sizeof full_state) {
    errno = first_error;
    return result;
  }
  long retried = set_over_full_state(real, pid, addr, guest);
  if (retried == -1) errno = first_error;
  return retried;
}
