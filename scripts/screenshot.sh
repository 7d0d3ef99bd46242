#!/usr/bin/env bash
# Starts the program under a virtual display, waits, and saves a screenshot
# of the whole screen: scripts/screenshot.sh OUT.png [SECONDS]
# The picture is taken by tools/screen_grab of the build tree, so nothing
# beyond what scripts/install-deps.sh installs (Xvfb, Qt) is needed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: screenshot.sh OUT.png [SECONDS]}
wait=${2:-3}
build=${QUILVAN_BUILD_DIR:-$root/build}
program=$build/bin/quilvan
grab=$build/tools/screen_grab
for file in "$program" "$grab"; do
  [ -x "$file" ] || { echo "screenshot.sh: $file is missing; run scripts/build.sh first" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "screenshot.sh: xvfb-run is missing; run scripts/install-deps.sh" >&2; exit 1; }
case $out in /*) ;; *) out=$PWD/$out ;; esac
export QUILVAN_PROGRAM=$program QUILVAN_GRAB=$grab QUILVAN_OUT=$out QUILVAN_WAIT=$wait
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash -c '
  "$QUILVAN_PROGRAM" & pid=$!
  sleep "$QUILVAN_WAIT"
  status=0
  QT_QPA_PLATFORM=xcb "$QUILVAN_GRAB" "$QUILVAN_OUT" || status=$?
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $status'
echo "saved $out"
