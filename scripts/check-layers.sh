#!/usr/bin/env bash
# Checks that no include runs up a layer. A core file that includes a UI
# header can still compile when the include paths happen to reach it, so the
# compiler alone does not catch it. Exit 1 with each offending line listed.
#
# Layers, lowest first; a file may include its own layer and those below:
#   src/core                                   (no Qt)
#   engine/processes < engine/input < engine/run < engine/batched  (on the core)
#   src/draw                                   (on the core: the graphs' drawing, Qt Gui)
#   src/batch                                  (on the core, the engine and the drawing)
#   src/ui/kit < src/ui/{pages,conversion,results} < src/ui/app  (on the core and the drawing)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
status=0

# offend PATTERN DESCRIPTION FILES...
offend() {
  local pattern=$1 what=$2; shift 2
  [ $# -eq 0 ] && return
  local hits
  hits=$(grep -nE "$pattern" "$@" 2>/dev/null)
  if [ -n "$hits" ]; then
    printf '%s\n' "$hits" | sed "s|\$|   <- $what|"
    status=1
  fi
}

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

ui_folders='app|kit|pages|results|conversion'
engine_processes='processes/'
engine_input='input/'
engine_run='run/'
engine_batched='batched/'

qt='#include +<Q'
ui="#include +\"($ui_folders)/"
engine="#include +\"($engine_processes|$engine_input|$engine_run|$engine_batched)"
batch='#include +"batch/'
draw='#include +"draw/'

offend "$qt|$ui|$engine|$batch|$draw" "the core includes a layer above it" $(sources src/core)
offend "$qt|$ui|$batch|$draw|#include +\"($engine_input|$engine_run|$engine_batched)" "an engine process includes a layer above it" $(sources engine/processes)
offend "$qt|$ui|$batch|$draw|#include +\"($engine_run|$engine_batched)" "the engine's input includes a layer above it" $(sources engine/input)
offend "$qt|$ui|$batch|$draw|#include +\"$engine_batched" "the engine's run includes the batched model above it" $(sources engine/run)
offend "$qt|$ui|$batch|$draw" "the batched model includes a layer above it" $(sources engine/batched)
offend "$ui|$engine|$batch|#include +<QtWidgets|#include +<QWidget|#include +<QApplication>" "the drawing includes a layer above it or Qt Widgets" $(sources src/draw)
# The batch tool draws through src/draw only: no Qt of its own.
offend "$qt|$ui" "the batch tool includes the UI or Qt" $(sources src/batch)
offend "$engine|$batch|#include +\"(app|pages|results|conversion)/" "the window kit includes a window" $(sources src/ui/kit)
offend "$engine|$batch|#include +\"app/" "a window includes the screen flow" $(sources src/ui/pages src/ui/conversion src/ui/results)
offend "$engine|$batch" "the UI includes the engine or the batch tool" $(sources src/ui/app)

[ "$status" -eq 0 ] && echo "layers: no include runs up a layer"
exit "$status"
