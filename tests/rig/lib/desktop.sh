# Desktop: Xvfb with openbox and a tray host (trayer), plus helpers to find windows, read
# their properties and take screenshots.

# rig_desktop NAME [WIDTHxHEIGHT]: starts the desktop and prints its DISPLAY (also in
# <run>/NAME/display). Returns once the window manager runs and the tray host owns the tray.
rig_desktop() {
  rig_need_run
  rig_need Xvfb xvfb
  rig_need openbox openbox
  rig_need trayer trayer
  rig_need xprop x11-utils
  rig_need xdotool xdotool
  local name=$1 size=${2:-1024x768} dir=$RIG_RUN/$1
  mkdir -p "$dir/home"
  rig_spawn "$name-x" - Xvfb -screen 0 "${size}x24" -nolisten tcp -noreset -displayfd 1
  rig_wait_line "$name-x" "$RIG_RUN/log/$name-x.log" '^[0-9]+$' 10
  local display
  display=:$(grep -Em1 '^[0-9]+$' "$RIG_RUN/log/$name-x.log")
  local env=(env DISPLAY="$display" HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
    XDG_CACHE_HOME="$dir/home/.cache")
  rig_spawn "$name-wm" - "${env[@]}" openbox
  rig_wait "openbox on $display" 20 rig_has_wm "$display"
  rig_spawn "$name-tray" - "${env[@]}" trayer --edge bottom --align right --widthtype request \
    --height 24 --SetDockType true --transparent false
  rig_wait "the tray host on $display" 20 "$RIG_HOME/lib/tray-owner.py" "$display"
  echo "$display" >"$dir/display"
  echo "$display"
}

rig_has_wm() {
  xprop -display "$1" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# rig_find_window DISPLAY REGEX [--name|--class|--classname] [TIMEOUT]: waits for a visible
# window whose title (or class) matches and prints its id (decimal).
rig_find_window() {
  local display=$1 regex=$2 field=${3:---name} timeout=${4:-10}
  rig_wait "a window /$regex/ ($field) on $display" "$timeout" \
    rig_has_output env DISPLAY="$display" xdotool search --onlyvisible "$field" "$regex"
  DISPLAY=$display xdotool search --onlyvisible "$field" "$regex" | head -n1
}

# rig_window_prop DISPLAY WINDOW PROPERTY: prints the property's value as xprop shows it.
rig_window_prop() {
  local line
  line=$(xprop -display "$1" -id "$2" "$3") || rig_fail "cannot read $3 of window $2"
  [[ $line == *" = "* ]] || rig_fail "window $2 has no $3"
  echo "${line#* = }"
}

# rig_screenshot DISPLAY WINDOW|root FILE.png: writes a PNG of the window (or the screen).
rig_screenshot() {
  rig_need import imagemagick
  mkdir -p "$(dirname "$3")"
  import -display "$1" -window "$2" "png:$3" || rig_fail "screenshot of $2 on $1 failed"
}
