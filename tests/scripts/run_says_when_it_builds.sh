#!/usr/bin/env bash
# scripts/run tells of the wait only when there is one: a first build says
# it takes minutes, a build out of date that it is brought up to date, and
# a build that is up to date says nothing at all. A copy of the scripts runs
# against stubs: every package installed, cmake answering as ninja would,
# and a program that ends at once.
#
#   run_says_when_it_builds.sh <source folder>
set -euo pipefail
SOURCE=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/bin"
cp "$SOURCE/scripts/run" "$SOURCE/scripts/setup" "$SOURCE/scripts/packages.sh" "$work/root/scripts/"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
# Configuring makes the build; a dry run lists a step while one is pending.
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
case " \$* " in
  *" -S "*) mkdir -p "$work/root/build/bin" && : >"$work/root/build/build.ninja"
            printf '#!/bin/sh\nexit 0\n' >"$work/root/build/bin/vantage"
            chmod +x "$work/root/build/bin/vantage" ;;
  *" -n "*) if [ -e "$work/pending" ]; then echo "[1/1] Linking CXX executable bin/vantage"
            else echo "ninja: no work to do."; fi ;;
  *) if [ -e "$work/pending" ]; then echo "[1/1] Linking CXX executable bin/vantage"
     else echo "ninja: no work to do."; fi ;;
esac
STUB
chmod +x "$work"/bin/*

run() { DISPLAY=:99 PATH="$work/bin:$PATH" "$work/root/scripts/run" vantage 2>&1; }
failed=0
first=$(run)
if [[ "$first" != *"a first build takes a few minutes"* ]]; then
  echo "a first build did not say it takes minutes: $first"; failed=1
fi
touch "$work/pending"
again=$(run)
if [[ "$again" != *"bringing the build up to date"* || "$again" == *"minutes"* ]]; then
  echo "a build out of date said: $again"; failed=1
fi
rm "$work/pending"
built=$(run)
if [ -n "$built" ]; then
  echo "a build up to date said: $built"; failed=1
fi
exit $failed
