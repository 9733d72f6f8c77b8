#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks that nothing installed points into the
# build or source tree, validates the desktop files when the validators are installed, and
# runs the installed runner on the installed demo from a folder of its own.
#   installcheck.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || {
  cat "$tmp/install.log" >&2
  echo "FAIL: cmake --install" >&2
  exit 1
}

demo=share/orvanta/examples
expected=(bin/orvanta bin/orvanta-run bin/orvanta-designer lib/orvanta/libttrpt.so lib/orvanta/libttrpt-gui.so
  $demo/demo.ovs $demo/demo.toml $demo/demo.sqlite
  share/doc/orvanta/report-libraries.md
  share/applications/org.orvanta.Orvanta.desktop
  share/icons/hicolor/scalable/apps/org.orvanta.Orvanta.svg
  share/icons/hicolor/48x48/apps/org.orvanta.Orvanta.png
  share/mime/packages/org.orvanta.Orvanta.xml
  share/metainfo/org.orvanta.Orvanta.metainfo.xml
  "lib/systemd/user/orvanta-run@.service" "lib/systemd/user/orvanta-run@.timer")
# The manual, where the help window looks for it (../share/orvanta/help from the program),
# and its pages with their pictures.
if [ -f "$build/share/orvanta/help/orvanta.qch" ]; then
  expected+=(share/orvanta/help/orvanta.qch share/doc/orvanta/manual/index.html
    share/doc/orvanta/manual/report-libraries.html share/doc/orvanta/manual/style.css
    share/doc/orvanta/manual/images/main-window.png)
fi
# The runner's mail module, when the build has one (libcurl was there).
mail=
if [ -f "$build/bin/liborvanta-mail.so" ]; then
  mail=lib/orvanta/liborvanta-mail.so
  expected+=("$mail")
fi
# The man pages, built compressed when scdoc was there.
if [ -f "$build/dist/man/orvanta-run.1.gz" ]; then
  expected+=(share/man/man1/orvanta.1.gz share/man/man1/orvanta-run.1.gz
    share/man/man1/orvanta-designer.1.gz)
fi
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# Only the built manual is installed, not what builds it.
for f in share/doc/orvanta/CMakeLists.txt share/doc/orvanta/manual/md2html.py \
  share/doc/orvanta/manual/orvanta.qhp; do
  [ ! -e "$prefix/$f" ] || fail "installed a source of the manual: $f"
done
# The runtime is found through ../lib/orvanta only, never beside the installed programs.
[ ! -e "$prefix/bin/libttrpt.so" ] || fail "libttrpt.so installed beside the programs"

# No RPATH or RUNPATH at all: everything comes from the system or from the prefix.
for f in bin/orvanta bin/orvanta-run bin/orvanta-designer lib/orvanta/libttrpt.so \
  lib/orvanta/libttrpt-gui.so $mail; do
  [ -f "$prefix/$f" ] || continue
  dynamic=$(readelf -d "$prefix/$f")
  if [[ $dynamic == *RPATH* || $dynamic == *RUNPATH* ]]; then
    fail "$f has a run path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
  fi
done
# Text files name no build or source path (binary files, the database and images, are left
# out by grep -I; the programs' debug information may name sources and is not read).
leaks=$(grep -rlIF -e "$build" -e "$src" "$prefix/share" "$prefix/lib/systemd" || true)
[ -z "$leaks" ] || fail "installed files name the build or source tree: $leaks"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.orvanta.Orvanta.desktop" ||
    fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.orvanta.Orvanta.metainfo.xml" ||
    fail "appstreamcli validate"
fi

# The installed demo, run as a user runs it: from a writable folder of their own, with
# settings of their own, and no runtime named from outside.
work=$tmp/work
mkdir -p "$work" "$tmp/home"
cp "$prefix/$demo/demo.ovs" "$work/"
rc=0
(cd "$work" && env -u ORVANTA_RUNTIME HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
  "$prefix/bin/orvanta-run" demo.ovs >"$tmp/out.txt" 2>"$tmp/err.txt") || rc=$?
cat "$tmp/out.txt"
cat "$tmp/err.txt" >&2
# 1: the item that asks for its destination needs a person (and the printer item fails
# where no printer is set up). Anything else failing is a fault.
[ "$rc" -eq 1 ] || fail "orvanta-run exit status $rc, expected 1"
previous=
while IFS= read -r line; do
  if [[ $line == '!! '* && $previous != *'Open orders, printer'* && $previous != *'Open orders, destination asked'* ]]; then
    fail "an item that needs no person or printer failed: $previous / $line"
  fi
  previous=$line
done <"$tmp/out.txt"
for f in customers.txt sales.csv orderlines.pdf products.dbf customers-merge.rtf sales.rtf \
  products.wks sales-by-region.pdf sales-by-region.txt sales-by-region.rtf; do
  [ -s "$work/$f" ] || fail "the demo did not write $f into the current folder"
done
[ -s "$work/demo.log" ] || fail "no log beside the set"

# The installed runner finds its mail module: asked to mail, it gets as far as opening the
# set (which does not exist) instead of saying that mail cannot be sent.
if [ -n "$mail" ]; then
  mkdir -p "$tmp/home/.config"
  printf '[Mail]\nServer=127.0.0.1\nPort=1\nSender=reports@example.org\n' \
    >"$tmp/home/.config/OrvantaS32.ini"
  (cd "$work" && env -u ORVANTA_RUNTIME HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" \
    "$prefix/bin/orvanta-run" none.ovs --mail-to boss@example.org >/dev/null 2>"$tmp/err.txt") ||
    true
  ! grep -q "Mail cannot be sent" "$tmp/err.txt" ||
    fail "the installed runner does not find its mail module: $(cat "$tmp/err.txt")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "installed into $prefix and ran the demo: all checks passed"
