#!/usr/bin/env bash
# Checks that no folder includes one above it: the core (and the engine and
# the batch tool on it) never includes a window folder or Qt, the window kit
# never includes a window, and the windows never include the screen flow.
# A core file that includes a UI header can still compile, so the compiler
# alone does not catch it. Exit 1 with each offending line listed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0

# check FILES... -- PATTERN DESCRIPTION
offend() {
  local pattern=$1 what=$2; shift 2
  local hits
  hits=$(grep -nE "$pattern" "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed "s|\$|   <- $what|"
    status=1
  fi
}

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

ui='#include +"(app|kit|pages|results)/|#include +"convert/conversion_(dialog|progress_window)\.h"|#include +<Q'
core=$(sources src/common src/data src/weather src/budget engine src/batch; ls src/convert/legacy_*.* src/convert/try_read.h src/convert/conversion_progress.h 2>/dev/null)
offend "$ui" "a core file includes the UI" $core

kit=$(sources src/kit)
offend '#include +"(app|pages|results|convert)/' "the kit includes a window" $kit

windows=$(sources src/pages src/results; ls src/convert/conversion_*.cpp src/convert/conversion_*window.h src/convert/conversion_dialog.h 2>/dev/null)
offend '#include +"app/' "a window includes the screen flow" $windows

[ "$status" -eq 0 ] && echo "layers: no folder includes one above it"
exit "$status"
