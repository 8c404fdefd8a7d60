# Private D-Bus: a dbus-daemon with our own configuration and service folder, so a test's
# service is activated on demand. Activated services inherit the daemon's environment: set
# RATIMO_ROOT and the like before starting the bus. The bus also becomes
# DBUS_SYSTEM_BUS_ADDRESS and DBUS_SESSION_BUS_ADDRESS of everything it starts.

# rig_bus NAME [SERVICE_DIR [system|session [NETNS]]]: starts the bus and prints its address
# (also in <run>/NAME/address). Without SERVICE_DIR it uses <run>/NAME/services. With NETNS the
# daemon, and so every service it activates, runs in that namespace; its socket is a file and
# reachable from everywhere.
rig_bus() {
  rig_need_run
  rig_need dbus-daemon dbus
  local name=$1 dir=$RIG_RUN/$1 type=${3:-system} ns=-
  local services=${2:-$RIG_RUN/$1/services}
  [[ -z ${4:-} ]] || ns=$(rig_ns "$4")
  mkdir -p "$dir" "$services"
  local address="unix:path=$dir/socket"
  cat >"$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$type</type>
  <listen>$address</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$(realpath "$services")</servicedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
  rig_spawn "$name" "$ns" env DBUS_SYSTEM_BUS_ADDRESS="$address" DBUS_SESSION_BUS_ADDRESS="$address" \
    dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address=1
  rig_wait_line "$name" "$RIG_RUN/log/$name.log" '^unix:path=' 10
  echo "$address" >"$dir/address"
  echo "$address"
}
