#!/usr/bin/env bash
# A program's --help says nothing its manual does not: every line it prints
# (but the folder of drive x:, which only the running program knows) is in
# the manual as man shows it, which must render without a warning.
#
#   help_matches_manual.sh <program> <manual page>
set -euo pipefail
program=$1
manual=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL= LC_MESSAGES= LANGUAGE=

help=$(FORMS_DRIVE_X="$work/drive" "$program" --help)
page=$(MANWIDTH=80 man --warnings -l "$manual" 2>"$work/warnings")
if [ -s "$work/warnings" ]; then
  echo "man warns about $manual:"; cat "$work/warnings"; exit 1
fi
# As a reader sees it: words hyphenated at a line's end joined again,
# typographic quotes and dashes as typed, any run of blanks one space.
flat() { perl -CSD -0777 -pe 's/\x{2010}\n\s*//g; s/[\x{2018}\x{2019}]/'"'"'/g; s/[\x{2010}\x{2212}]/-/g; s/\s+/ /g'; }
page=$(flat <<<"$page")

failed=0
while IFS= read -r line; do
  [ -n "$line" ] && [ "$line" != "  $work/drive" ] || continue
  words=$(flat <<<"${line#Usage: }")
  words=${words# }
  words=${words% }
  if [[ "$page" != *"$words"* ]]; then
    echo "--help says what the manual does not: $line"; failed=1
  fi
done <<<"$help"
exit $failed
