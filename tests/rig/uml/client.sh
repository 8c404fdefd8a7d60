#!/bin/bash
# PID 1 of the rig's user-mode-linux dial-up client (common start in guest.sh). It prepares
# pppd (kernel PPPoE on vec0, the peer file "rig", the secrets), then runs the test's
# program, prints "rig-guest: EXIT <status>" and powers off. The program dials itself
# (`pppd call rig ...`), so it decides when to dial and when to hang up.
source "${0%/*}/guest.sh"
rig_guest_start
umask 077
# As the ppp package leaves it: members of group dip may read the peers they may call.
install -d -g dip -m 2750 /etc/ppp/peers
printf '%s\n' "${RIG_PPPD_OPTIONS[@]}" >/etc/ppp/peers/rig
# The ppp package ships it; pppd started by a plain user refuses to run without it.
: >/etc/ppp/options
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
