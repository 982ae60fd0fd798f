# Sourced: a private PulseAudio server with a null sink for one run (its own
# runtime folder, its own socket, no default modules), so a run can play
# through a real sound server without touching the user's own.
#   start_pulse  starts it and exports PULSE_SERVER (and the tests' copy,
#                VONLIRA_TEST_PULSE_SERVER); prints why when it cannot
#   stop_pulse   stops it and removes its folder (safe to call twice)
# PULSE_WHO names the caller in its messages (default: test), PULSE_ELSE what
# happens without the server (default: the tests that need it skip).

pulse_dir=""
pulse_pid=""

stop_pulse() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pulse_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
    pulse_pid=""
  fi
  if [ -n "$pulse_dir" ]; then
    rm -rf "$pulse_dir"
    pulse_dir=""
  fi
}

# Starts the private server and exports its address; on failure it says so
# and the run goes on without it.
start_pulse() {
  unset PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE VONLIRA_TEST_PULSE_SERVER
  if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
    echo "${PULSE_WHO:-test}: no PulseAudio here; ${PULSE_ELSE:-the tests that need a sound server will skip}" >&2
    return 0
  fi
  pulse_dir="$(mktemp -d "${TMPDIR:-/tmp}/vonlira-pulse.XXXXXX")"
  mkdir -p "$pulse_dir/runtime" "$pulse_dir/state" "$pulse_dir/home"
  local socket="$pulse_dir/runtime/native"
  local cookie="$pulse_dir/cookie"
  # HOME and the runtime and state folders point into the private folder, so
  # the server reads no user configuration, and its cookie is its own file
  # there, never the user's ~/.config/pulse/cookie.
  HOME="$pulse_dir/home" XDG_RUNTIME_DIR="$pulse_dir/runtime" XDG_CONFIG_HOME="$pulse_dir/home/.config" \
    PULSE_RUNTIME_PATH="$pulse_dir/runtime" PULSE_STATE_PATH="$pulse_dir/state" \
    pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
    --log-target=file:"$pulse_dir/server.log" \
    -L "module-null-sink sink_name=vonlira_null rate=44100 channels=2" \
    -L "module-native-protocol-unix socket=$socket auth-anonymous=1 auth-cookie=$cookie" \
    </dev/null >/dev/null 2>&1 &
  pulse_pid=$!
  for _ in $(seq 100); do
    # A client makes a cookie where it looks for one when there is none:
    # PULSE_COOKIE keeps that in the private folder too.
    if PULSE_SERVER="unix:$socket" PULSE_COOKIE="$cookie" PULSE_CLIENTCONFIG=/dev/null \
      pactl info >/dev/null 2>&1; then
      export PULSE_SERVER="unix:$socket"
      export VONLIRA_TEST_PULSE_SERVER="unix:$socket"
      # The clients (ALSA's pulse plugin, pactl, parec) read and write no user
      # files either.
      export PULSE_RUNTIME_PATH="$pulse_dir/runtime"
      export PULSE_CLIENTCONFIG=/dev/null
      export PULSE_COOKIE="$cookie"
      echo "${PULSE_WHO:-test}: private PulseAudio server at $PULSE_SERVER"
      return 0
    fi
    if ! kill -0 "$pulse_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  echo "${PULSE_WHO:-test}: the private PulseAudio server did not start; ${PULSE_ELSE:-the tests that need a sound server will skip}" >&2
  tail -n 5 "$pulse_dir/server.log" >&2 2>/dev/null || true
  stop_pulse
}
