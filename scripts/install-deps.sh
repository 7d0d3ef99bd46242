#!/usr/bin/env bash
# Installs the Debian packages Quilvan needs to build, test and run, skipping
# the ones already there. As root it runs apt-get itself, otherwise through
# sudo; without either it prints the exact apt-get line to run.
set -euo pipefail

packages=(
  build-essential cmake clang-format
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev libgl-dev
  # libqt6gui6 ships the offscreen platform plugin (libqoffscreen.so) that
  # quilvan-batch draws its charts on where there is no display.
  libqt6gui6
  libssl-dev
  fonts-liberation2
  xvfb xauth
  parallel
  libcli11-dev
  pkg-config libnlopt-cxx-dev libhwy-dev
  desktop-file-utils appstream groff-base bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo=(sudo)
else
  echo "Quilvan needs these Debian packages: ${missing[*]}" >&2
  echo "Install them as root with:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
