#!/usr/bin/env bash
# Installs what is missing, builds, and starts Quilvan from the build tree,
# where default.in and the engine lie beside the program.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
program=${QUILVAN_BUILD_DIR:-$root/build}/bin/quilvan
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "run.sh: there is no display to show the window on." >&2
  echo "Start it under a virtual display with:  xvfb-run -a $program" >&2
  echo "or run ./run.sh from a desktop session." >&2
  exit 1
fi
cd "$root"
exec "$program" "$@"
