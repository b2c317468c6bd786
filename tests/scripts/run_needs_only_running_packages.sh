#!/usr/bin/env bash
# scripts/run on a machine without any of the packages asks for what running
# needs and for none of what only the tests need; and the build it makes
# configures without the test libraries. Stubs of dpkg-query, apt-get and
# sudo stand in for the system: nothing is installed, built or started.
#
#   run_needs_only_running_packages.sh <source folder>
set -euo pipefail
ROOT=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"  # nothing is installed
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
cat >"$work/bin/apt-get" <<STUB
#!/bin/sh
echo "\$*" >>"$work/apt.log"
case "\$*" in *install*) exit 1 ;; esac
STUB
chmod +x "$work"/bin/*

# A display, so that it goes on to the packages (the test never gets further).
if DISPLAY=:99 PATH="$work/bin:$PATH" "$ROOT/scripts/run" vantage >"$work/out" 2>&1; then
  echo "scripts/run went on after the packages failed to install"; exit 1
fi
asked=" $(grep -h install "$work/apt.log" || true) "
failed=0
for package in libgtest-dev libbenchmark-dev libxtst-dev xvfb xauth xdotool \
               x11-utils openbox wmctrl desktop-file-utils; do
  if [[ "$asked" == *" $package "* ]]; then
    echo "scripts/run asked for $package, which only the tests need"; failed=1
  fi
done
for package in qt6-base-dev libx11-dev qt6-tools-dev qt6-l10n-tools qt6-image-formats-plugins; do
  if [[ "$asked" != *" $package "* ]]; then
    echo "scripts/run did not ask for $package, which running needs"; failed=1
  fi
done

# As scripts/run configures it, with no test library to be found.
if ! cmake -S "$ROOT" -B "$work/build" -G Ninja -DVIEWERS_TESTS=OFF \
     -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1; then
  cat "$work/configure.log"; echo "the build without tests needs a test package"; failed=1
fi
if ((failed)); then
  echo "apt-get was called with:"; cat "$work/apt.log"
fi
exit $failed
