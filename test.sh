#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every
# test with ctest (the GUI tests offscreen). Non-zero exit status on any
# failure. Extra arguments go to cmake's configure step, e.g.
# -DQUILVAN_SANITIZE=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh" "$@"
cd "${QUILVAN_BUILD_DIR:-$root/build}"
ctest --output-on-failure --no-tests=error --parallel "$(nproc)"
