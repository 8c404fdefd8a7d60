# The common start of the rig's user-mode-linux guests, sourced by their init scripts (PID 1).
# The guest sees the host's files read-only; rig_conf (from the kernel command line) names
# the settings the host wrote for it. Every program start costs 0.1-0.2 s in the guest, so
# this starts few and uses builtins.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
say() { echo "rig-guest: $*" >/dev/console; }
die() { say "FAILED: $*"; echo o >/proc/sysrq-trigger; sleep 10; }

# Kernel file systems, tmpfs on /run (TMPDIR, pid files) and /etc/ppp (options, secrets), the
# settings, the guest's own folder on the host read-write (RIG_OUT: the only place it writes
# there), the PPP modules (RIG_MODULES, in load order) and /dev/ppp; lo and RIG_IF up.
rig_guest_start() {
  mount -t proc proc /proc
  mount -t sysfs sys /sys
  mountpoint -q /dev || mount -t devtmpfs dev /dev
  mkdir -p /dev/pts 2>/dev/null
  mount -t devpts -o ptmxmode=0666,newinstance devpts /dev/pts || die "devpts"
  mount -t tmpfs run /run
  mount -t tmpfs ppp /etc/ppp
  source "$rig_conf" || die "no settings at $rig_conf"
  mount -t hostfs -o "$RIG_OUT" hostfs "$RIG_OUT" || die "cannot mount $RIG_OUT"
  export TMPDIR=/run
  local module
  for module in "${RIG_MODULES[@]}"; do
    insmod "$module" || die "insmod $module"
  done
  [[ -c /dev/ppp ]] || mknod /dev/ppp c 108 0
  ip link set lo up
  ip link set "$RIG_IF" up
}
