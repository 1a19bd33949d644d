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
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null || true' EXIT

read -r -t 30 -u "$display_pipe" number || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"
export VARKELLO_TEST_DPI="$dpi"
unset XAUTHORITY
"$@"
