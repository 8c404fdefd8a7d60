# Full concentrator: a user-mode-linux guest (its kernel has the PPP modules) on a link of the
# run, raw transport, running pppoe-server with pppd, dnsmasq and lighttpd on its address.

RIG_UML_MODULES=(ppp_async)

# rig_ppp_peer NAME NETNS IF [options]: boots the guest on IF of NETNS; returns when it is ready.
#   --ac NAME --service S (repeatable) --sessions N (default 16) --offset N
#   --auth pap|chap --account USER:PASSWORD (repeatable)
#   --local IP (default 10.64.0.1; pppd's and the servers' address) --remote IP (first client
#   address, default 10.64.0.2) --dns IP (ms-dns, default the local address)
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
  mkdir -p "$dir/posts" "$dir/uml" "$dir/tmp" "$dir/www"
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
  local options=("require-$auth" "ms-dns ${dns:-$local_ip}" debug dump "logfile /dev/console")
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
  RIG_STDIN=$dir/console.in rig_spawn "$name" "$ns" env TMPDIR="$dir/tmp" linux.uml mem=256M \
    rootfstype=hostfs ro init="$RIG_HOME/uml/init.sh" rig_conf="$dir/guest.conf" \
    "vec0:transport=raw,ifname=$ifname" uml_dir="$dir/uml" umid="$name" \
    con0=fd:0,fd:1 con=null ssl=null
  rig_wait_line "$name" "$RIG_RUN/log/$name.log" 'rig-guest: (RIG-READY|FAILED)' 60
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
  mkdir -p "$dir/uml" "$dir/tmp"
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
  rig_spawn "$name" "$ns" env TMPDIR="$dir/tmp" linux.uml mem=256M \
    rootfstype=hostfs ro init="$RIG_HOME/uml/client.sh" rig_conf="$dir/guest.conf" \
    "vec0:transport=raw,ifname=$ifname" uml_dir="$dir/uml" umid="$name" \
    con0=fd:0,fd:1 con=null ssl=null
  rig_wait_line "$name" "$log" 'rig-guest: (EXIT [0-9]+|FAILED)' "$timeout"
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
