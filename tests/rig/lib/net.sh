# Namespaces, links, addresses, bridges and traffic shaping of a rig run.
# Interface names live only inside the run's namespaces, so tests may call them eth0 or wan
# without colliding with parallel runs; namespace names are made unique per run.

# rig_netns NAME: makes namespace rig-<ID>-NAME with lo up and prints its name. IPv6 is off
# inside, so captures hold only what the test sends (PPP's IPv6CP is not affected).
rig_netns() {
  rig_need_run
  [[ $1 =~ ^[A-Za-z0-9_]+$ ]] || rig_fail "namespace name '$1' must be letters, digits, _"
  local ns="rig-$RIG_ID-$1"
  ip netns add "$ns" || rig_fail "cannot create network namespace $ns"
  ip netns exec "$ns" sysctl -qw net.ipv6.conf.all.disable_ipv6=1 net.ipv6.conf.default.disable_ipv6=1
  ip -n "$ns" link set lo up
  echo "$ns"
}

rig_ns() { # NAME -> full namespace name (also accepts a full name)
  if [[ $1 == rig-* ]]; then echo "$1"; else echo "rig-$RIG_ID-$1"; fi
}

# rig_veth NS_A IF_A NS_B IF_B [MAC_A [MAC_B]]: a veth pair between two namespaces, both up.
rig_veth() {
  rig_need_run
  local a b
  a=$(rig_ns "$1")
  b=$(rig_ns "$3")
  ip link add "$2" netns "$a" ${5:+address "$5"} type veth peer name "$4" netns "$b" ${6:+address "$6"} ||
    rig_fail "cannot create veth $a/$2 <-> $b/$4"
  ip -n "$a" link set "$2" up
  ip -n "$b" link set "$4" up
  # The kernel turns a link on (operational state and transmit queue) up to a second after both
  # ends are up; a frame sent before that is dropped.
  rig_wait "$a/$2 to go up" 10 rig_link_up "$a" "$2"
  rig_wait "$b/$4 to go up" 10 rig_link_up "$b" "$4"
}

rig_link_up() { # NETNS IF
  [[ $(ip -n "$1" -o link show dev "$2" 2>/dev/null) == *" state UP "* ]]
}

# rig_addr NS IF CIDR: adds an address to an interface.
rig_addr() {
  ip -n "$(rig_ns "$1")" addr add "$3" dev "$2" || rig_fail "cannot add $3 to $1/$2"
}

# rig_bridge NS BRIDGE [PORT...]: a bridge (one Ethernet segment) with the given ports, up.
rig_bridge() {
  local ns port
  ns=$(rig_ns "$1")
  ip -n "$ns" link add "$2" type bridge forward_delay 0 || rig_fail "cannot create bridge $1/$2"
  ip -n "$ns" link set "$2" up
  for port in "${@:3}"; do
    ip -n "$ns" link set "$port" master "$2" || rig_fail "cannot add $port to bridge $2"
  done
  # A port forwards only once the bridge has seen its carrier; until then frames are dropped.
  for port in "${@:3}"; do
    rig_wait "bridge port $1/$port to forward" 10 rig_port_forwards "$ns" "$port"
  done
}

rig_port_forwards() { # NETNS PORT
  [[ $(ip -n "$1" -d -o link show dev "$2" 2>/dev/null) == *"bridge_slave state forwarding"* ]]
}

# rig_shape NS IF RATE [BURST [LATENCY]]: token bucket on the interface's egress (tc tbf).
rig_shape() {
  rig_need tc iproute2
  tc -n "$(rig_ns "$1")" qdisc replace dev "$2" root tbf rate "$3" burst "${4:-32kbit}" latency "${5:-400ms}" ||
    rig_fail "cannot shape $1/$2 to $3"
}

# rig_tun NS IF CIDR [PEER]: a persistent TUN device (no packet info) for a user-space stack;
# the test attaches to it by name from inside the namespace.
rig_tun() {
  local ns
  ns=$(rig_ns "$1")
  ip -n "$ns" tuntap add dev "$2" mode tun || rig_fail "cannot create TUN $1/$2 (is /dev/net/tun there?)"
  ip -n "$ns" addr add "$3" ${4:+peer "$4"} dev "$2"
  ip -n "$ns" link set "$2" up
}
