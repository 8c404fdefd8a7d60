# Full concentrator: a user-mode-linux guest (its kernel has the PPP modules) on a link of the
# run, raw transport, running pppoe-server with pppd, dnsmasq and lighttpd on its address.

RIG_UML_MODULES=(ppp_async)

# rig_uml_boot NAME NETNS IF INIT: starts linux.uml with the host's root read-only, INIT (a script
# in uml/) as its init, <run>/NAME/guest.conf as its configuration and vec0 on IF of NETNS. Its
# console is <run>/log/NAME.log (input from RIG_STDIN when set).
# The XSAVE preload (RIG_UML_PRELOAD, built as librig_uml_xstate.so in tests/rig of a build tree)
# lets the guest run on hosts whose XSAVE area is larger than the guest kernel knows (AMX); it
# changes nothing elsewhere, and is required only where the host has AMX.
rig_uml_boot() {
  local name=$1 ns ifname=$3 init=$4 dir=$RIG_RUN/$1 preload=()
  rig_require_label uml "a user-mode-linux guest"
  ns=$(rig_ns "$2")
  mkdir -p "$dir/uml" "$dir/tmp"
  if [[ -n ${RIG_UML_PRELOAD:-} ]]; then
    [[ -f $RIG_UML_PRELOAD ]] || rig_fail "RIG_UML_PRELOAD names no file: $RIG_UML_PRELOAD"
    preload=(LD_PRELOAD="$RIG_UML_PRELOAD")
  elif grep -qw amx_tile /proc/cpuinfo; then
    rig_fail "this CPU has AMX: user-mode-linux guests need RIG_UML_PRELOAD (librig_uml_xstate.so of a build tree)"
  fi
  rig_spawn "$name" "$ns" env "${preload[@]}" TMPDIR="$dir/tmp" linux.uml mem=256M \
    rootfstype=hostfs ro init="$RIG_HOME/uml/$init" rig_conf="$dir/guest.conf" \
    "vec0:transport=raw,ifname=$ifname" uml_dir="$dir/uml" umid="$name" \
    con0=fd:0,fd:1 con=null ssl=null
}

# rig_uml_wait NAME REGEX TIMEOUT: waits for REGEX on the guest's console; a kernel panic fails
# at once with its reason (a guest that panics may never end by itself).
rig_uml_wait() {
  local name=$1 regex=$2 timeout=$3
  rig_wait "/$regex/ on the console of guest $name" "$timeout" rig_uml_console_shows "$name" "$regex"
}

rig_uml_console_shows() {
  local name=$1 regex=$2 log=$RIG_RUN/log/$1.log panic alive=1
  # Asked before the console is read: a guest that has ended has written all it will.
  rig_alive "$name" || alive=0
  grep -Eq -- "$regex" "$log" 2>/dev/null && return 0
  if panic=$(grep -m1 'Kernel panic' "$log" 2>/dev/null); then
    rig_fail "guest $name panicked: $panic; before it: $(grep -B3 -m1 'Kernel panic' "$log" | head -n3 | tr '\n' ' ')$(rig_uml_panic_cause "$log")"
  fi
  ((alive)) || rig_fail "guest $name ended before printing /$regex/: $(tail -n 5 "$log" | tr '\n' ' ')"
  return 1
}

# The known cause of a panic at init, named for whoever reads the failure.
rig_uml_panic_cause() {
  grep -q 'ptrace set fp regs failed' "$1" || return 0
  echo " (the host refused the guest's floating-point state: its XSAVE area is larger than the guest kernel's buffer; is the XSAVE preload in place? RIG_UML_PRELOAD=${RIG_UML_PRELOAD:-unset})"
}

# rig_ppp_peer NAME NETNS IF [options]: boots the guest on IF of NETNS; returns when it is ready.
#   --ac NAME --service S (repeatable) --sessions N (default 16) --offset N
#   --auth pap|chap --account USER:PASSWORD (repeatable)
#   --local IP (default 10.64.0.1; pppd's and the servers' address) --remote IP (first client
#   address, default 10.64.0.2) --dns IP (ms-dns, default the local address; "none": pppd hands
#   out no DNS server and rejects the client's request for one)
#   --lcp-echo INTERVAL:FAILURES --mru N --mtu N --pppd-option OPTION (repeatable)
#   --host NAME=IP (repeatable, answered by dnsmasq) --docroot DIR (served by lighttpd)
# The console is <run>/log/NAME.log; POST bodies land in <run>/NAME/posts.
rig_ppp_peer() {
  rig_need_run
  rig_need linux.uml user-mode-linux
  rig_need pppoe-server pppoe
  rig_need pppd ppp
  rig_need dnsmasq dnsmasq
  rig_need lighttpd lighttpd
  local name=$1 ns ifname=$3
  ns=$(rig_ns "$2")
  shift 3
  local dir=$RIG_RUN/$name
  mkdir -p "$dir/posts" "$dir/www"
  local ac=RigAC services=() sessions=16 offset= auth=pap accounts=() local_ip=10.64.0.1
  local remote=10.64.0.2 dns= echo= mru= mtu= extra=() hosts=() docroot=$dir/www
  while (($#)); do
    case $1 in
      --ac) ac=$2 ;;
      --service) services+=("$2") ;;
      --sessions) sessions=$2 ;;
      --offset) offset=$2 ;;
      --auth) auth=$2 ;;
      --account) accounts+=("$2") ;;
      --local) local_ip=$2 ;;
      --remote) remote=$2 ;;
      --dns) dns=$2 ;;
      --lcp-echo) echo=$2 ;;
      --mru) mru=$2 ;;
      --mtu) mtu=$2 ;;
      --pppd-option) extra+=("$2") ;;
      --host) hosts+=("$2") ;;
      --docroot) docroot=$(realpath "$2") ;;
      *) rig_fail "rig_ppp_peer: unknown option $1" ;;
    esac
    shift 2
  done
  [[ $auth == pap || $auth == chap ]] || rig_fail "--auth must be pap or chap"
  local options=("require-$auth" debug dump "logfile /dev/console")
  [[ $dns == none ]] || options+=("ms-dns ${dns:-$local_ip}")
  [[ -z $echo ]] || options+=("lcp-echo-interval ${echo%%:*}" "lcp-echo-failure ${echo#*:}")
  [[ -z $mru ]] || options+=("mru $mru")
  [[ -z $mtu ]] || options+=("mtu $mtu")
  options+=("${extra[@]}")
  local secrets=() account
  for account in "${accounts[@]}"; do
    secrets+=("\"${account%%:*}\" * \"${account#*:}\" *")
  done
  local server=(-I vec0 -C "$ac" -N "$sessions" -L "$local_ip" -R "$remote" -O /etc/ppp/rig-empty
    -q /etc/ppp/rig-pppd)
  [[ -z $offset ]] || server+=(-o "$offset")
  local service
  for service in "${services[@]}"; do server+=(-S "$service"); done
  local dnsmasq
  mapfile -t dnsmasq < <(rig_dnsmasq_argv "$local_ip" "$dir/dnsmasq.log" "${hosts[@]}")
  rig_lighttpd_conf "$dir/lighttpd.conf" "$local_ip" 80 "$docroot" "$dir/posts" "$dir"
  {
    echo "RIG_OUT=$(printf '%q' "$dir")"
    echo "RIG_IF=vec0"
    echo "RIG_LOCAL=$local_ip"
    echo "RIG_MODULES=($(rig_uml_module_paths "${RIG_UML_MODULES[@]}"))"
    echo "RIG_PPPD_OPTIONS=($(printf '%q ' "${options[@]}"))"
    echo "RIG_SECRETS=($(printf '%q ' "${secrets[@]}"))"
    echo "RIG_DNSMASQ=($(printf '%q ' "${dnsmasq[@]}"))"
    echo "RIG_PPPOE_SERVER=($(printf '%q ' "${server[@]}"))"
  } >"$dir/guest.conf"
  mkfifo "$dir/console.in"
  RIG_STDIN=$dir/console.in rig_uml_boot "$name" "$ns" "$ifname" init.sh
  rig_uml_wait "$name" 'rig-guest: (RIG-READY|FAILED)' 60
  if grep -q 'rig-guest: FAILED' "$RIG_RUN/log/$name.log"; then
    rig_fail "guest $name: $(grep -m1 'rig-guest: FAILED' "$RIG_RUN/log/$name.log")"
  fi
}

# rig_uml_module_paths MODULE...: the guest kernel's module files in load order, from its
# modules.dep (dependencies first).
rig_uml_module_paths() {
  local version tree module
  version=$(linux.uml --version 2>/dev/null | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -n1)
  tree=/usr/lib/uml/modules/$version
  [[ -f $tree/modules.dep ]] || rig_fail "no modules.dep for the guest kernel in $tree"
  for module in "$@"; do
    grep -E "/$module\.ko(\.[a-z]+)?:" "$tree/modules.dep" ||
      rig_fail "guest kernel has no module $module"
  done | awk -v tree="$tree" -F'[: ]+' '{
      for (i = NF; i >= 1; i--) if ($i != "" && !seen[$i]++) printf "%s/%s ", tree, $i
    }'
}

# rig_ppp_peer_stop NAME: clean shutdown (sessions end with PADT, guest powers off); the
# process group is killed when the guest does not end within 5 s.
rig_ppp_peer_stop() {
  rig_need_run
  rig_alive "$1" || { rig_stop "$1"; return 0; }
  echo halt >"$RIG_RUN/$1/console.in"
  local i
  for ((i = 0; i < 100; i++)); do
    rig_alive "$1" || break
    sleep 0.05
  done
  rig_stop "$1"
}

# Dial-up client: a second user-mode-linux guest (kernel PPPoE) that runs a program of the test.
RIG_UML_CLIENT_MODULES=(pppoe)

# rig_quote WORD...: the words quoted for bash, nothing for none.
rig_quote() {
  (($# == 0)) || printf '%q ' "$@"
}

# rig_ppp_client NAME NETNS IF [options] -- PROGRAM [ARGS...]: boots a client guest on IF of
# NETNS, runs PROGRAM in it and returns its exit status once it ended and the guest is off.
#   --account USER:PASSWORD (repeatable; pap-secrets and chap-secrets of the guest)
#   --pppd-option OPTION (repeatable; added to the peer file)
#   --env NAME=VALUE (repeatable; the program's environment) --timeout SECONDS (default 50)
# In the guest the program dials with `pppd call rig [options]`: the peer "rig" has kernel
# PPPoE on vec0 (plugin pppoe.so), noauth, noipdefault, debug, the log on the console. It
# runs as root in <run>/NAME (writable, the host sees it there; RIG_OUT names it) with
# /run and /etc/ppp on tmpfs (TMPDIR=/run); everything else is the host's, read-only. Its output and
# pppd's log are the console, <run>/log/NAME.log.
rig_ppp_client() {
  rig_need_run
  rig_need linux.uml user-mode-linux
  rig_need pppd ppp
  local name=$1 ns ifname=$3
  ns=$(rig_ns "$2")
  shift 3
  local dir=$RIG_RUN/$name
  mkdir -p "$dir"
  local accounts=() extra=() environment=() timeout=50
  while (($#)) && [[ $1 != -- ]]; do
    case $1 in
      --account) accounts+=("$2") ;;
      --pppd-option) extra+=("$2") ;;
      --env) environment+=("$2") ;;
      --timeout) timeout=$2 ;;
      *) rig_fail "rig_ppp_client: unknown option $1" ;;
    esac
    shift 2
  done
  [[ ${1:-} == -- && $# -ge 2 ]] || rig_fail "rig_ppp_client: -- PROGRAM [ARGS...] missing"
  shift
  local options=("plugin pppoe.so" "nic-vec0" noauth noipdefault debug "logfile /dev/console"
    "${extra[@]}")
  local secrets=() account
  for account in "${accounts[@]}"; do
    secrets+=("\"${account%%:*}\" * \"${account#*:}\" *")
  done
  {
    echo "RIG_OUT=$(printf '%q' "$dir")"
    echo "RIG_IF=vec0"
    echo "RIG_MODULES=($(rig_uml_module_paths "${RIG_UML_CLIENT_MODULES[@]}"))"
    echo "RIG_PPPD_OPTIONS=($(printf '%q ' "${options[@]}"))"
    echo "RIG_SECRETS=($(rig_quote "${secrets[@]}"))"
    echo "RIG_ENV=($(rig_quote "${environment[@]}"))"
    echo "RIG_PROGRAM=($(rig_quote "$@"))"
  } >"$dir/guest.conf"
  local log=$RIG_RUN/log/$name.log
  rig_uml_boot "$name" "$ns" "$ifname" client.sh
  rig_uml_wait "$name" 'rig-guest: (EXIT [0-9]+|FAILED)' "$timeout"
  if grep -q 'rig-guest: FAILED' "$log"; then
    rig_fail "guest $name: $(grep -m1 'rig-guest: FAILED' "$log")"
  fi
  local status
  status=$(grep -m1 -oE 'rig-guest: EXIT [0-9]+' "$log")
  # The guest powers off by itself right after; the group is killed if it lingers.
  local i
  for ((i = 0; i < 100; i++)); do
    rig_alive "$name" || break
    sleep 0.05
  done
  rig_stop "$name"
  echo "${status##* }"
}
