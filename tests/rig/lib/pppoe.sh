# Discovery concentrator: Debian's pppoe-server in user mode on the far end of a link.
# On the host there is no kernel PPP, so a session's pppd ends at once and the server sends a
# PADT; give --session-program to run something else per session.

# rig_concentrator NAME NETNS IF [--ac AC] [--service S]... [--sessions N] [--offset N]
#                  [--session-program PATH] [-- MORE pppoe-server OPTIONS]
# Returns once the server listens for discovery frames on IF.
rig_concentrator() {
  rig_need_run
  rig_need pppoe-server pppoe
  local name=$1 ns=$2 ifname=$3
  shift 3
  ns=$(rig_ns "$ns")
  local argv=(pppoe-server -F -I "$ifname")
  while (($#)); do
    case $1 in
      --ac) argv+=(-C "$2") ;;
      --service) argv+=(-S "$2") ;;
      --sessions) argv+=(-N "$2") ;;
      --offset) argv+=(-o "$2") ;;
      --session-program) argv+=(-q "$2") ;;
      --) shift; argv+=("$@"); break ;;
      *) rig_fail "rig_concentrator: unknown option $1" ;;
    esac
    shift 2
  done
  printf '%q ' "${argv[@]}" >"$RIG_RUN/log/$name.cmd"
  rig_spawn "$name" "$ns" "${argv[@]}"
  rig_wait_packet_socket "$name" "$ns" "$ifname"
}

# rig_wait_packet_socket NAME NETNS IF: waits until the daemon NAME holds a packet socket bound
# to IF. An open socket alone is not enough: until it is bound, a PADI passes it by.
rig_wait_packet_socket() {
  local pid
  pid=$(rig_pid "$1")
  rig_wait "$1 to bind its raw socket to $3" 10 rig_holds_packet_socket "$1" "$2" "$pid" "$3"
}

rig_holds_packet_socket() {
  rig_alive "$1" || rig_fail "$1 ended at start: $(tail -n 5 "$RIG_RUN/log/$1.log")"
  ip netns exec "$2" ss -H -0 -p 2>/dev/null | grep -q "ppp_disc:$4 .*pid=$3,"
}
