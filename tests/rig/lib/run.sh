# Run lifecycle of the test rig: one private folder per run, the processes it starts,
# teardown, and the reaper for runs whose owner died. Sourced by tests/rig/rig and by shell tests.
#
# A run is a folder $RIG_BASE/<ID> holding `owner` (pid and start time of the test process),
# `log/`, `pid/` and one folder per peer. Namespaces of the run are called rig-<ID>-<name>.
# Every process the rig starts carries RIG_MARK=<run folder> in its environment, so teardown
# and the reaper find them all, also the ones that forked away.

RIG_BASE=${RIG_BASE:-/tmp/ratimo-rig}
RIG_HOME=${RIG_HOME:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}

rig_fail() {
  echo "rig: $*" >&2
  exit 1
}

# rig_need COMMAND PACKAGE: a missing tool fails loudly with the package that brings it.
rig_need() {
  command -v "$1" >/dev/null 2>&1 || rig_fail "missing $1 (Debian package $2, listed in scripts/packages/rig.txt)"
}

rig_require_root() {
  [[ $(id -u) == 0 ]] || rig_fail "needs root (network namespaces, veth, raw sockets)"
}

# rig_require_label LABEL WHAT: under ctest, ratimo_test passes the test's labels in
# RATIMO_TEST_LABELS ("rig:root"); a test that needs WHAT without LABEL among them fails here,
# so that picking tests by label (ctest -L root, -L uml) never misses one. Outside ctest: no check.
rig_require_label() {
  [[ -z ${RATIMO_TEST_LABELS+set} || :$RATIMO_TEST_LABELS: == *:$1:* ]] ||
    rig_fail "this test needs $2, but its labels (${RATIMO_TEST_LABELS:-none}) lack $1: add it to LABELS in its CMakeLists.txt"
}

rig_start_time() { # pid -> start time in clock ticks since boot, empty when gone or a zombie
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  set -- $stat
  [[ $1 == Z ]] || echo "${20}"
}

rig_base() {
  if [[ ! -e $RIG_BASE ]]; then
    mkdir -m 700 -p "$RIG_BASE"
  fi
  [[ -d $RIG_BASE && ! -L $RIG_BASE && -O $RIG_BASE ]] || rig_fail "$RIG_BASE is not a private folder of ours"
}

# rig_begin [OWNER_PID]: makes a new run owned by OWNER_PID (default: the calling shell),
# sets RIG_RUN and RIG_ID and prints the run folder.
rig_begin() {
  rig_require_root
  rig_require_label root "root for the rig"
  rig_need ip iproute2
  rig_base
  rig_reap
  local owner=${1:-$$} started
  started=$(rig_start_time "$owner")
  [[ -n $started ]] || rig_fail "owner process $owner does not exist"
  RIG_RUN=$(mktemp -d "$RIG_BASE/XXXXXX")
  RIG_ID=${RIG_RUN##*/}
  mkdir "$RIG_RUN/log" "$RIG_RUN/pid"
  echo "$owner $started" >"$RIG_RUN/owner"
  echo "$RIG_RUN"
}

# rig_use RUN_FOLDER: continue a run made earlier (the CLI is called once per step).
rig_use() {
  [[ -f $1/owner ]] || rig_fail "no rig run at $1"
  RIG_RUN=$1
  RIG_ID=${RIG_RUN##*/}
}

rig_need_run() {
  [[ -n ${RIG_RUN:-} ]] || rig_fail "no run: call rig_begin first"
}

# rig_spawn NAME NETNS|- COMMAND...: starts a daemon in its own session (and namespace),
# output to log/NAME.log, pid in pid/NAME. NAME is unique within the run. Standard input is
# /dev/null, or the fifo named by RIG_STDIN (opened read-write, so it never ends).
rig_spawn() {
  rig_need_run
  local name=$1 ns=$2
  shift 2
  [[ ! -e $RIG_RUN/pid/$name ]] || rig_fail "$name is already running in this run"
  local prefix=()
  [[ $ns == - ]] || prefix=(ip netns exec "$ns")
  if [[ -n ${RIG_STDIN:-} ]]; then
    RIG_MARK=$RIG_RUN setsid "${prefix[@]}" "$@" <>"$RIG_STDIN" >>"$RIG_RUN/log/$name.log" 2>&1 &
  else
    RIG_MARK=$RIG_RUN setsid "${prefix[@]}" "$@" </dev/null >>"$RIG_RUN/log/$name.log" 2>&1 &
  fi
  echo $! >"$RIG_RUN/pid/$name"
}

rig_pid() {
  cat "$RIG_RUN/pid/$1" 2>/dev/null
}

rig_alive() { # NAME -> true while its process runs
  local pid
  pid=$(rig_pid "$1") && [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null && [[ $(ps -o stat= -p "$pid") != Z* ]]
}

# rig_kill_group PID: TERM to the process group, KILL after 3 s (a lone TERM can leave a
# helper spinning).
rig_kill_group() {
  local pid=$1 i
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || return 0
  for ((i = 0; i < 60; i++)); do
    kill -0 -- "-$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
}

# rig_stop NAME: stops one daemon of the run and its whole session.
rig_stop() {
  rig_need_run
  local pid
  pid=$(rig_pid "$1") || return 0
  rig_kill_group "$pid"
  rm -f "$RIG_RUN/pid/$1"
}

# rig_wait DESCRIPTION TIMEOUT COMMAND...: polls COMMAND until it succeeds; fails loudly with
# DESCRIPTION after TIMEOUT seconds. Waiting is always for a condition, never a fixed time.
rig_wait() {
  local what=$1 timeout=$2
  shift 2
  local deadline=$((SECONDS + timeout))
  until "$@"; do
    ((SECONDS < deadline)) || rig_fail "timed out after ${timeout}s waiting for $what"
    sleep 0.05
  done
}

# rig_wait_line NAME FILE REGEX [TIMEOUT]: waits until FILE has a line matching REGEX while the
# daemon NAME is running; when NAME dies first, fails with the end of its log.
rig_wait_line() {
  local name=$1 file=$2 regex=$3 timeout=${4:-20}
  local deadline=$((SECONDS + timeout))
  until grep -Eq -- "$regex" "$file" 2>/dev/null; do
    if ! rig_alive "$name"; then
      tail -n 20 "$file" "$RIG_RUN/log/$name.log" >&2 2>/dev/null || true
      rig_fail "$name ended before printing /$regex/"
    fi
    ((SECONDS < deadline)) || rig_fail "timed out after ${timeout}s waiting for /$regex/ in $file"
    sleep 0.05
  done
}

# rig_wait_port NETNS|- PROTO(tcp|udp) PORT [TIMEOUT [NAME]]: waits until something listens
# there; with NAME, fails at once with its log when that daemon ends first.
rig_wait_port() {
  local ns=$1 proto=$2 port=$3 timeout=${4:-10} name=${5:-}
  rig_wait "$proto port $port in ${ns}" "$timeout" rig_listening "$ns" "$proto" "$port" "$name"
}

rig_listening() {
  local ns=$1 flag=-t prefix=()
  [[ $2 == udp ]] && flag=-u
  [[ $ns == - ]] || prefix=(ip netns exec "$ns")
  if [[ -n $4 ]] && ! rig_alive "$4"; then
    rig_fail "$4 ended at start: $(tail -n 5 "$RIG_RUN/log/$4.log")"
  fi
  rig_has_output "${prefix[@]}" ss -Hln "$flag" "sport = :$3"
}

rig_has_output() {
  [[ -n $("$@" 2>/dev/null) ]]
}

rig_marked_pids() { # RUN -> pids of every process carrying its mark
  grep -lzx -- "RIG_MARK=$1" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

rig_netns_of_run() { # ID -> namespace names of that run
  ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^rig-$1-" || true
}

# rig_teardown RUN: ends every process of the run, deletes its namespaces and its folder.
# Safe to call twice and on half-made runs.
rig_teardown() {
  local run=$1 id=${1##*/} pid ns round
  for round in 1 2; do
    for pid in $(rig_marked_pids "$run"); do
      rig_kill_group "$pid" &
    done
    wait
  done
  for ns in $(rig_netns_of_run "$id"); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do
      kill -KILL "$pid" 2>/dev/null || true
    done
    ip netns del "$ns" 2>/dev/null || true
  done
  rm -rf -- "$run"
}

# rig_end [KEEP_FOLDER]: tears the current run down; with KEEP_FOLDER, first copies the logs,
# consoles and uploads there (for a failed test).
rig_end() {
  [[ -n ${RIG_RUN:-} && -d $RIG_RUN ]] || return 0
  if [[ -n ${1:-} ]]; then
    mkdir -p "$1"
    (cd "$RIG_RUN" && find . \( -name '*.log' -o -name '*.conf' -o -name 'posts' \) -prune -print0 |
      xargs -0r cp -r --parents -t "$1") 2>/dev/null || true
  fi
  rig_teardown "$RIG_RUN"
  RIG_RUN=
}

# rig_reap: tears down runs whose owner is gone, and namespaces whose run folder is gone.
rig_reap() {
  [[ -d $RIG_BASE ]] || return 0
  local run owner started ns id
  for run in "$RIG_BASE"/*; do
    [[ -f $run/owner ]] || continue
    read -r owner started <"$run/owner"
    [[ $(rig_start_time "$owner") == "$started" ]] && continue
    rig_teardown "$run"
  done
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E '^rig-[A-Za-z0-9]{6}-'); do
    id=${ns#rig-}
    id=${id%%-*}
    [[ -d $RIG_BASE/$id ]] || rig_teardown "$RIG_BASE/$id"
  done
}
