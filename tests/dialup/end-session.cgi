#!/bin/sh
# Runs in the rig's concentrator guest (lighttpd's CGI): ends the PPP session of the client that
# asks, as the operator's side ends one: the session's pppd is told to stop (LCP
# Terminate-Request, then PADT from the pppoe helper when its pty closes).
PATH=/usr/sbin:/usr/bin:/sbin:/bin
ifname=$(ip -o -4 addr show | awk -v peer="peer $REMOTE_ADDR/" 'index($0, peer) { print $2; exit }')
printf 'Content-Type: text/plain\r\n\r\n'
pid=$(head -n1 "/run/$ifname.pid" 2>/dev/null)
if [ -n "$ifname" ] && [ -n "$pid" ]; then
  kill -TERM "$pid" && echo "ended $ifname"
else
  echo "no session for $REMOTE_ADDR"
fi
