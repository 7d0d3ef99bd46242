#!/usr/bin/env bash
# Runs .ci/run in a fresh Debian 12 (minbase) made with debootstrap, to see
# that ./test.sh installs everything it needs. Root only; a few minutes.
# scripts/fresh-debian-check.sh [FOLDER]   (default /tmp/quilvan-fresh-debian)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-/tmp/quilvan-fresh-debian}
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh-debian-check.sh: run as root (debootstrap and chroot need it)" >&2
  exit 1
fi
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap
rm -rf "$target"
debootstrap --variant=minbase bookworm "$target" http://deb.debian.org/debian
cp /etc/resolv.conf "$target/etc/resolv.conf"
mount -t proc proc "$target/proc"
mount --bind /dev "$target/dev"
trap 'umount "$target/dev" "$target/proc"' EXIT
git clone -q "$root" "$target/root/quilvan"
chroot "$target" /bin/bash -c 'cd /root/quilvan && CI=true bash .ci/run'
