#!/usr/bin/env bash
# Configures and builds into build/ (or $QUILVAN_BUILD_DIR). Extra arguments
# go to cmake's configure step, e.g. -DQUILVAN_SANITIZE=ON. The build runs
# $CMAKE_BUILD_PARALLEL_LEVEL jobs, or one per core this process may use.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILVAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" "$@" >/dev/null
# nproc counts the cores of the affinity mask (taskset, a cluster's allocation).
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
