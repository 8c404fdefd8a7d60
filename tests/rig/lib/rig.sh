# The rig's shell API: source this file, then call rig_begin and the rig_* functions.
# See tests/rig/README.md.
for rig_part in run net services pppoe uml bus desktop; do
  source "$(dirname "${BASH_SOURCE[0]}")/$rig_part.sh"
done
unset rig_part
