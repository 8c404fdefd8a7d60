#!/bin/bash
# Runs inside the rig's dial-up client guest (kernel PPPoE with pppd): dials ROUNDS times,
# timing pppd from its start until it detaches (IPCP up), hangs up after each dial, then dials
# once more, writes "ready" and downloads URL with curl over ppp0 ROUNDS times, each when the
# host has written go.N (its own download is done), answering with done.N. Writes result.txt
# in its folder:
#   dial START END          per dial, EPOCHREALTIME before pppd and after it detached
#   curl BYTES SECONDS      curl's own size and transfer time
#   error TEXT              a step that failed
set -u
result=$RIG_OUT/result.txt
: >"$result"

# dial: pppd call rig, returns once IPCP is up (updetach) or pppd gave up.
dial() {
  pppd call rig user "$USER_NAME" linkname bench updetach
}

hang_up() {
  local pid
  pid=$(head -n1 /run/ppp-bench.pid 2>/dev/null) || return 0
  kill "$pid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
}

for ((i = 0; i < ROUNDS; i++)); do
  start=$EPOCHREALTIME
  if ! dial; then
    echo "error dial $i failed" >>"$result"
    exit 1
  fi
  echo "dial $start $EPOCHREALTIME" >>"$result"
  hang_up
done

dial || { echo "error dial for the download failed" >>"$result"; exit 1; }
touch "$RIG_OUT/ready"
for ((i = 0; i < ROUNDS; i++)); do
  while [[ ! -e $RIG_OUT/go.$i ]]; do sleep 0.1; done
  if fetched=$(curl -s -f -o /dev/null -w '%{size_download} %{time_total}' "$URL"); then
    echo "curl $fetched" >>"$result"
  else
    echo "error curl $i failed" >>"$result"
  fi
  touch "$RIG_OUT/done.$i"
done
hang_up
