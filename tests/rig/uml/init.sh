#!/bin/bash
# PID 1 of the rig's user-mode-linux concentrator (common start in guest.sh).
# Ready when it prints RIG-READY; "halt" on the console ends the sessions and powers off.
source "${0%/*}/guest.sh"
rig_guest_start
ip addr add "$RIG_LOCAL/32" dev lo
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
