#!/bin/bash
# PID 1 of the rig's user-mode-linux dial-up client. The guest sees the host's files read-only;
# rig_conf (from the kernel command line) names the settings the host wrote for this guest.
# It prepares pppd (kernel PPPoE on vec0, the peer file "rig", the secrets), then runs the
# test's program, prints "rig-guest: EXIT <status>" and powers off. The program dials itself
# (`pppd call rig ...`), so it decides when to dial and when to hang up.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
say() { echo "rig-guest: $*" >/dev/console; }
die() { say "FAILED: $*"; echo o >/proc/sysrq-trigger; sleep 10; }

mount -t proc proc /proc
mount -t sysfs sys /sys
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts 2>/dev/null
mount -t devpts -o ptmxmode=0666,newinstance devpts /dev/pts || die "devpts"
mount -t tmpfs run /run
mount -t tmpfs ppp /etc/ppp
source "$rig_conf" || die "no settings at $rig_conf"
# The client's own folder is the only place it writes on the host.
mount -t hostfs -o "$RIG_OUT" hostfs "$RIG_OUT" || die "cannot mount $RIG_OUT"
export TMPDIR=/run

for module in "${RIG_MODULES[@]}"; do
  insmod "$module" || die "insmod $module"
done
[[ -c /dev/ppp ]] || mknod /dev/ppp c 108 0

ip link set lo up
ip link set "$RIG_IF" up
umask 077
mkdir -p /etc/ppp/peers
printf '%s\n' "${RIG_PPPD_OPTIONS[@]}" >/etc/ppp/peers/rig
printf '%s\n' "${RIG_SECRETS[@]}" >/etc/ppp/pap-secrets
printf '%s\n' "${RIG_SECRETS[@]}" >/etc/ppp/chap-secrets
umask 022
say "pppd peer rig: $(printf '%s; ' "${RIG_PPPD_OPTIONS[@]}")"
say "RIG-READY"

cd "$RIG_OUT" || die "cannot enter $RIG_OUT"
env RIG_OUT="$RIG_OUT" RIG_IF="$RIG_IF" "${RIG_ENV[@]}" "${RIG_PROGRAM[@]}" </dev/null >/dev/console 2>&1
say "EXIT $?"
echo s >/proc/sysrq-trigger
echo o >/proc/sysrq-trigger
# PID 1 must not end before the power-off has happened.
sleep 10
