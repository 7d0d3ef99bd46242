#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the tree, the files a
# desktop expects, the .deb, and that the installed commands run for a user
# who cannot write to the prefix (as root: the user nobody; otherwise the
# prefix is made read-only). Nothing is left behind.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${QUILVAN_BUILD_DIR:-$root/build}}" && pwd)
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
prefix=$work/usr
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/quilvan bin/quilvan-batch bin/cquilvan \
  share/quilvan/default.in share/quilvan/quilvan-title.bmp share/quilvan/samples/forest-crlf.set \
  share/quilvan/scripts/sweep-join.sh share/quilvan/scripts/sweep-parallel.sh share/quilvan/scripts/sweep-slurm.sh \
  share/applications/quilvan.desktop share/metainfo/org.quilvan.Quilvan.metainfo.xml \
  share/icons/hicolor/48x48/apps/quilvan.png share/icons/hicolor/256x256/apps/quilvan.png \
  share/icons/hicolor/scalable/apps/quilvan.svg \
  share/man/man1/quilvan.1 share/man/man1/quilvan-batch.1 share/man/man1/cquilvan.1 \
  share/bash-completion/completions/quilvan-batch; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
for f in bin/quilvan bin/quilvan-batch bin/cquilvan share/quilvan/scripts/sweep-join.sh; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
desktop-file-validate "$prefix/share/applications/quilvan.desktop" || fail "the desktop entry does not validate"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.quilvan.Quilvan.metainfo.xml" >/dev/null ||
  fail "the metainfo does not validate"
for page in "$prefix"/share/man/man1/*.1; do
  warnings=$(groff -man -z -ww "$page" 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done
bash -n "$prefix/share/bash-completion/completions/quilvan-batch" || fail "the bash completion does not parse"

# The installed commands, run as someone who cannot write to the prefix.
home=$work/home
mkdir -p "$home"
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
  chmod -R a-w "$prefix"
  as_user=()
fi
before=$(cd "$prefix" && find . -printf '%p %s %T@ %m\n' | sort)
run() { env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" LC_ALL=C.UTF-8 "${as_user[@]}" "$@"; }
run quilvan-batch simulate "$prefix/share/quilvan/default.in" --out "$home/dataout.n1c" ||
  fail "the installed quilvan-batch cannot simulate the installed default.in"
[ -s "$home/dataout.n1c" ] || fail "simulate wrote no engine output"
run cquilvan /d "$prefix/share/quilvan/default.in" "$home/engine.out" || fail "the installed cquilvan cannot run"
cmp -s "$home/dataout.n1c" "$home/engine.out" || fail "the installed engine and quilvan-batch disagree"
(cd "$home" && run "$prefix/share/quilvan/scripts/sweep-join.sh" 2>/dev/null) && fail "sweep-join.sh without arguments succeeded"
after=$(cd "$prefix" && find . -printf '%p %s %T@ %m\n' | sort)
[ "$before" = "$after" ] || fail "running the installed commands changed the prefix"

# The package: its contents are the install.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
deb=$(ls "$work"/deb/*.deb)
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
for f in usr/bin/quilvan usr/bin/quilvan-batch usr/bin/cquilvan usr/share/applications/quilvan.desktop \
  usr/share/icons/hicolor/48x48/apps/quilvan.png usr/share/metainfo/org.quilvan.Quilvan.metainfo.xml \
  usr/share/man/man1/quilvan.1 usr/share/man/man1/quilvan-batch.1 usr/share/man/man1/cquilvan.1 \
  usr/share/quilvan/default.in; do
  grep -qx "\./$f" <<<"$contents" || fail "the package lacks $f"
done
dpkg-deb --field "$deb" Depends | grep -q libqt6widgets6 || fail "the package does not depend on Qt Widgets"
# quilvan-batch draws its charts on the offscreen platform, whose plugin
# (libqoffscreen.so) comes with Qt Gui's package, not with a library it links.
dpkg-deb --field "$deb" Depends | grep -q libqt6gui6 || fail "the package does not depend on Qt Gui (its offscreen platform)"
dpkg-deb --field "$deb" Depends | grep -q libqt6svg6 || fail "the package does not depend on Qt SVG"
echo "check-install: installed tree, desktop files, man pages, package and read-only runs are right"
