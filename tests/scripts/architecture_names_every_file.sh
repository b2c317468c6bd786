#!/usr/bin/env bash
# docs/architecture.md is the map a newcomer reads first: it must name every
# source file by its path from the top of the tree (a pair may be written
# `folder/name.{h,cpp}`), and every path it names must exist.
set -euo pipefail
ROOT=${1:?usage: architecture_names_every_file.sh <source folder>}
cd "$ROOT"
DOC=docs/architecture.md

TOP='(forms|vantage|glimpse|demo|data|tools|tests|bench|fuzz|scripts|docs)'

# Every path from the top of the tree in backquotes, a {a,b} group expanded.
named() {
  grep -oE '`'"$TOP"'/[^`<>" ]*`' "$DOC" | tr -d '`' | while read -r path; do
    if [[ $path =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
      IFS=, read -ra parts <<< "${BASH_REMATCH[2]}"
      for part in "${parts[@]}"; do echo "${BASH_REMATCH[1]}$part${BASH_REMATCH[3]}"; done
    else
      echo "$path"
    fi
  done | sort -u
}

sources() {
  find forms vantage glimpse demo data tools tests bench fuzz scripts -type f \
       \( -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.cmake' -o -name '*.help' \
          -o -path 'scripts/*' \) -not -path 'fuzz/corpus/*' | sort -u
}

status=0
# A room's view (forms/CMakeLists.txt) is only kept when includes go through
# it: a path relative to the including file would walk around it.
if grep -rn '#include "\.\./' forms/src; then
  echo "a file of the runtime includes by a relative path, past its room's view"; status=1
fi
while read -r path; do
  [ -e "$path" ] || { echo "$DOC names $path, which is not in the tree"; status=1; }
done < <(named)
while read -r path; do
  echo "$path is a source file that $DOC does not name"; status=1
done < <(comm -13 <(named) <(sources))
exit $status
