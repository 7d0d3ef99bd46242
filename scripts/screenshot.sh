#!/usr/bin/env bash
# Starts the program under a virtual display, waits, and saves a screenshot
# of the whole screen: scripts/screenshot.sh OUT.png [SECONDS] [xdotool keys...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: screenshot.sh OUT.png [SECONDS]}
wait=${2:-3}
program=${QUILVAN_BUILD_DIR:-$root/build}/bin/quilvan
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
  '$program' & pid=\$!
  sleep $wait
  import -window root '$out'
  kill \$pid" 
