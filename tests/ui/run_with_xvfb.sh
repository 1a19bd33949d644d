#!/usr/bin/env bash
# Runs a command against a private X server: run_with_xvfb.sh DPI COMMAND [ARGS...]
# The server picks a free display number itself (-displayfd), so parallel runs never collide.
# XVFB_SCREEN sets the screen's size (default 1280x1024x24).
set -euo pipefail
dpi="$1"
shift

exec {display_pipe}<> <(:)
Xvfb -displayfd "$display_pipe" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -dpi "$dpi" -nolisten tcp -noreset \
  >/dev/null 2>&1 &
server=$!
# The server is given a few seconds to go, then killed: a server slow to end under a loaded
# machine must not hold up the test's result until its time-out.
stop_server() {
  kill "$server" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
}
trap stop_server EXIT

read -r -t 30 -u "$display_pipe" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
export VARKELLO_TEST_DPI="$dpi"
unset XAUTHORITY
"$@"
