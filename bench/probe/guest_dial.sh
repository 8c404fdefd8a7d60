#!/bin/bash
# Runs inside the rig's dial-up client guest, so that both clients work from the same place:
# the probe (`lineprobe`, its own PPPoE, PPP and TCP/IP on RIG_IF) and pppd with kernel PPPoE.
#   1. ROUNDS logins each, in turn: `lineprobe login` (until its PADT) and pppd until it
#      detached with IPCP up (then hung up);
#   2. pppd dials once more and stays up; ROUNDS downloads of URL each, in turn:
#      `lineprobe get` over its own session and curl over ppp0, both writing the file into the
#      same folder of this guest.
# Writes result.txt in its folder, EPOCHREALTIME before and after each step (the guest's clock
# is the host's), so that the host's capture can tell whose frames are whose:
#   login lineprobe|pppd START END
#   get lineprobe|curl START END
#   curl BYTES SECONDS      curl's own size and transfer time
#   error TEXT              a step that failed
set -u
result=$RIG_OUT/result.txt
: >"$result"
mkdir -p "$RIG_OUT/lineprobe" "$RIG_OUT/curl"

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

# step WHAT TOOL COMMAND...: runs the command and logs its window.
step() {
  local what=$1 tool=$2 start
  shift 2
  start=$EPOCHREALTIME
  if "$@"; then
    echo "$what $tool $start $EPOCHREALTIME" >>"$result"
  else
    echo "error $what $tool failed" >>"$result"
    return 1
  fi
}

for ((i = 0; i < ROUNDS; i++)); do
  step login lineprobe "$LINEPROBE" login "$RIG_IF" --user "$USER_NAME" --password "$PASSWORD" --json >/dev/null
  step login pppd dial || exit 1
  hang_up
done

dial || { echo "error dial for the downloads failed" >>"$result"; exit 1; }
for ((i = 0; i < ROUNDS; i++)); do
  step get lineprobe "$LINEPROBE" get "$RIG_IF" "$URL" --dir "$RIG_OUT/lineprobe" \
    --user "$USER_NAME" --password "$PASSWORD" --json >/dev/null
  start=$EPOCHREALTIME
  if fetched=$(curl -s -f -o "$RIG_OUT/curl/big.bin" -w '%{size_download} %{time_total}' "$URL"); then
    echo "get curl $start $EPOCHREALTIME" >>"$result"
    echo "curl $fetched" >>"$result"
  else
    echo "error get curl failed" >>"$result"
  fi
done
hang_up
