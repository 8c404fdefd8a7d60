#!/bin/bash
# PID 1 of the rig's user-mode-linux concentrator. The guest sees the host's files read-only;
# rig_conf (from the kernel command line) names the settings the host wrote for this guest.
# Every program start costs 0.1-0.2 s here, so this script starts few and uses builtins.
# Ready when it prints RIG-READY; "halt" on the console ends the sessions and powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
say() { echo "rig-guest: $*" >/dev/console; }
die() { say "FAILED: $*"; echo o >/proc/sysrq-trigger; sleep 10; }

mount -t proc proc /proc
mountpoint -q /dev || mount -t devtmpfs dev /dev
mkdir -p /dev/pts 2>/dev/null
mount -t devpts -o ptmxmode=0666,newinstance devpts /dev/pts || die "devpts"
mount -t tmpfs run /run
mount -t tmpfs ppp /etc/ppp
source "$rig_conf" || die "no settings at $rig_conf"
# The peer's own folder is the only place it writes on the host.
mount -t hostfs -o "$RIG_OUT" hostfs "$RIG_OUT" || die "cannot mount $RIG_OUT"
export TMPDIR=/run

for module in "${RIG_MODULES[@]}"; do
  insmod "$module" || die "insmod $module"
done
[[ -c /dev/ppp ]] || mknod /dev/ppp c 108 0

ip link set lo up
ip addr add "$RIG_LOCAL/32" dev lo
ip link set "$RIG_IF" up
umask 077
printf '%s\n' "${RIG_PPPD_OPTIONS[@]}" >/etc/ppp/rig-options
: >/etc/ppp/rig-empty
# pppoe-server puts its own mru/mtu after the options file; read ours last.
printf '#!/bin/sh\nexec /usr/sbin/pppd "$@" file /etc/ppp/rig-options\n' >/etc/ppp/rig-pppd
chmod 755 /etc/ppp/rig-pppd
printf '%s\n' "${RIG_SECRETS[@]}" >/etc/ppp/pap-secrets
printf '%s\n' "${RIG_SECRETS[@]}" >/etc/ppp/chap-secrets
say "pppd options: $(printf '%s; ' "${RIG_PPPD_OPTIONS[@]}")"

dnsmasq "${RIG_DNSMASQ[@]}" || die "dnsmasq"
lighttpd -f "$RIG_OUT/lighttpd.conf" || die "lighttpd"
pppoe-server "${RIG_PPPOE_SERVER[@]}" || die "pppoe-server"
say "RIG-READY"

while read -r command; do
  case $command in
    halt)
      say "halting"
      # The pppoe helpers send PADT when told to end; pppd follows when its pty closes.
      pids=$(pidof pppoe pppd pppoe-server)
      kill -TERM $pids 2>/dev/null
      mkfifo /run/tick && exec 9<>/run/tick
      for ((i = 0; i < 40; i++)); do
        running=0
        for pid in $pids; do
          read -r _ _ state _ 2>/dev/null </proc/$pid/stat && [[ $state != Z ]] && running=1
        done
        ((running)) || break
        read -t 0.05 -u 9
      done
      echo s >/proc/sysrq-trigger
      echo o >/proc/sysrq-trigger
      ;;
  esac
done
say "console closed"
echo o >/proc/sysrq-trigger
