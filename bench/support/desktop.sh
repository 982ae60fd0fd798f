# The private desktop the benchmarks run the program on: an Xvfb server and
# openbox on a free display, a fresh HOME, and the steps a user takes to get
# the program's main window (answering its first-start questions with
# Escape). Sourced by the bench scripts; they keep their own `work` folder
# and `pids` array (this file appends what it starts to `pids`, and the
# script's own cleanup stops them by pid).

# Starts Xvfb and openbox on the first free display from $1 (no lock file and
# no socket) and points DISPLAY and Qt at it.
desktop_start() {
  local display=$1
  while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
    display=$((display + 1))
    [ "$display" -le 199 ] || { echo "no free display from $1 to 199" >&2; exit 1; }
  done
  Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    sleep 0.1
  done
  export DISPLAY=":$display"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
  export QT_QPA_PLATFORM=xcb
}

# Points HOME at $1 and the runtime folder at a fresh private one, with no
# XDG folder of the user's left to find. A desktop session's runtime folder
# is a tmpfs (/run/user/UID), where the program keeps its single-instance
# lock and socket: it is made on /dev/shm where that is a writable tmpfs
# (the previous one made here is removed; desktop_cleanup removes the last),
# else at $2.
desktop_runtime=
desktop_home() {
  export HOME=$1
  mkdir -p "$HOME"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
  desktop_cleanup
  if [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && [ -w /dev/shm ]; then
    desktop_runtime=$(mktemp -d /dev/shm/vonlira-runtime.XXXXXX)
    export XDG_RUNTIME_DIR=$desktop_runtime
  else
    export XDG_RUNTIME_DIR=$2
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  fi
}

desktop_cleanup() {
  [ -z "$desktop_runtime" ] || rm -rf "$desktop_runtime"
  desktop_runtime=
}

# Closes the program's message boxes with Escape, as a user answering "No".
dismiss_dialogs() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    if xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
      xdotool windowactivate --sync "$w" key Escape 2>/dev/null || true
    fi
  done
}

# Prints the main window's id (the loading form is smaller); nothing before
# it shows.
main_window() {
  local w width
  for w in $(xdotool search --onlyvisible --name '^Vonlira Gold' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG && continue
    width=$(xwininfo -id "$w" 2>/dev/null | awk '/Width:/ { print $2 }')
    [ "${width:-0}" -gt 700 ] && { echo "$w"; return 0; }
  done
  return 0
}

# Starts ${program:-$exe} with the arguments after the tag, its output in
# $work/TAG.log, and answers its questions until the main window shows;
# sets `pid`.
start_program() {
  local tag=$1 i
  shift
  "${program:-$exe}" "$@" >"$work/$tag.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  for i in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    dismiss_dialogs
    [ -n "$(main_window)" ] && break
    sleep 0.1
  done
  [ -n "$(main_window)" ] || { echo "the main window did not show ($tag)" >&2; cat "$work/$tag.log" >&2; exit 1; }
  dismiss_dialogs
}

stop_program() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Sets option $1 to the JSON value $2 in the program's options file
# ($options), keeping its byte-order mark.
set_option() {
  python3 -c '
import json, sys
path, key, value = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
raw = open(path, "rb").read()
bom = raw.startswith(b"\xef\xbb\xbf")
doc = json.loads(raw[3:] if bom else raw)
doc[key] = value
open(path, "wb").write((b"\xef\xbb\xbf" if bom else b"") + json.dumps(doc, indent=1).encode())
' "$options" "$1" "$2"
}
