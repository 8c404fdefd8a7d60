# Sourced by the benchmarks that work against the rig's user-mode-linux guests.
# uml_rig_begin BUILD_DIR: the guests' preload from that tree, the rig begun (ended on exit),
# and two namespaces "near" and "far" joined by a veth pair, eth0 on both sides.
uml_rig_begin() {
  export RIG_UML_PRELOAD=$1/tests/rig/librig_uml_xstate.so
  [[ -f $RIG_UML_PRELOAD ]] || { echo "no $RIG_UML_PRELOAD: build the target rig_uml_preload" >&2; exit 1; }
  source "$(dirname "${BASH_SOURCE[0]}")/../../tests/rig/lib/rig.sh"
  rig_begin >/dev/null
  trap 'rig_end' EXIT
  rig_netns near >/dev/null
  rig_netns far >/dev/null
  rig_veth near eth0 far eth0
}
