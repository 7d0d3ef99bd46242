#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILVAN_BUILD_DIR). Extra arguments
# go to cmake's configure step, e.g. -DQUILVAN_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILVAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
