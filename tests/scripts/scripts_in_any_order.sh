#!/usr/bin/env bash
# The scripts work whichever of them ran before, and say early what they
# cannot do. Stubs of dpkg-query, apt-get, cmake and cpack stand in for the
# system, and a copy of the scripts a source folder with no build: nothing
# is installed, built or started.
#   - scripts/run without a display says so before it installs or builds
#     anything, and its first line warns of the first build's minutes;
#   - scripts/check-deb on a build folder that scripts/run made (only the
#     programs built) brings the build up to date before cpack packs it.
#
#   scripts_in_any_order.sh <source folder>
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/source"
cp -r "$1/scripts" "$work/source/"
ROOT=$work/source
log="$work/calls.log"
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"  # everything is installed
for tool in apt-get cmake; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$log" >"$work/bin/$tool"
done
# cpack ends the run: the test looks only at what came before it.
printf '#!/bin/sh\necho "cpack $*" >>"%s"\nexit 1\n' "$log" >"$work/bin/cpack"
chmod +x "$work"/bin/*
failed=0

# No display.
: >"$log"
if env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" "$ROOT/scripts/run" glimpse >"$work/out" 2>&1; then
  echo "scripts/run without a display succeeded"; failed=1
fi
if ! grep -q "no display" "$work/out"; then
  echo "scripts/run without a display did not say so:"; cat "$work/out"; failed=1
fi
if [ -s "$log" ]; then
  echo "scripts/run without a display went on to:"; cat "$log"; failed=1
fi
# With one, the first line tells how long the first build takes.
: >"$log"
DISPLAY=:99 PATH="$work/bin:$PATH" "$ROOT/scripts/run" glimpse >"$work/out" 2>&1 || true
if ! head -n 1 "$work/out" | grep -q "first build takes a few minutes"; then
  echo "scripts/run's first line does not warn of the first build:"; cat "$work/out"; failed=1
fi

# A build folder as scripts/run leaves it: configured, programs built.
build="$work/build"
mkdir -p "$build"
touch "$build/CPackConfig.cmake" "$build/build.ninja"
: >"$log"
PATH="$work/bin:$PATH" "$ROOT/scripts/check-deb" --build "$build" >"$work/out" 2>&1 || true
calls=$(grep -E '^(cmake|cpack) ' "$log" | cut -d' ' -f1-3 | tr '\n' '|')
if [[ "$calls" != "cmake --build $build|cpack "* ]]; then
  echo "scripts/check-deb did not build before packing: $calls"; failed=1
fi
exit $failed
