#!/usr/bin/env bash
# docs/architecture.md is the map a newcomer reads first: it must name every
# file of the tree that is not data (a pair may be written
# `folder/name.{h,cpp}`), and every path it names must exist. Data are the
# screenshots and the fuzz corpora: pictures and bytes, not something to read.
set -euo pipefail
ROOT=${1:?usage: architecture_names_every_file.sh <source folder>}
cd "$ROOT"
DOC=docs/architecture.md

TOP='(forms|vantage|glimpse|demo|data|tools|tests|bench|fuzz|scripts|docs|packaging|\.ci)'
ROOT_FILES='(CMakeLists\.txt|README\.md|LICENSE|\.gitignore)'

# Every path in backquotes, from the top of the tree or a file at its top,
# a {a,b} group expanded.
named() {
  grep -oE '`('"$TOP"'/[^`<>" ]*|'"$ROOT_FILES"')`' "$DOC" | tr -d '`' | while read -r path; do
    if [[ $path =~ ^(.*)\{([^}]*)\}(.*)$ ]]; then
      IFS=, read -ra parts <<< "${BASH_REMATCH[2]}"
      for part in "${parts[@]}"; do echo "${BASH_REMATCH[1]}$part${BASH_REMATCH[3]}"; done
    else
      echo "$path"
    fi
  done | sort -u
}

# The files of the tree: those git tracks in a checkout, else every file
# (a source tarball), build folders left out.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files
  else
    find . -type f -not -path './.git/*' -not -path './build*' | sed 's|^\./||'
  fi | grep -vE '^(docs/screenshots|fuzz/corpus)/' | sort -u
}

status=0
# A room's view (forms/CMakeLists.txt) is only kept when includes go through
# it: a path relative to the including file would walk around it.
if grep -rn '#include "\.\./' forms/src; then
  echo "a file of the runtime includes by a relative path, past its room's view"; status=1
fi
# The program ends in one place (forms/src/files/program_end.cpp): an end
# anywhere else would bypass its status and its one line.
if grep -rnE '_Exit|quick_exit|std::exit|[^_]exit\(|QCoreApplication::(exit|quit)|qApp->(exit|quit)|\babort\(' forms/src \
    | grep -v '^forms/src/files/program_end\.cpp:'; then
  echo "the runtime ends the program outside forms/src/files/program_end.cpp"; status=1
fi
while read -r path; do
  [ -e "$path" ] || { echo "$DOC names $path, which is not in the tree"; status=1; }
done < <(named)
while read -r path; do
  echo "$path is a file that $DOC does not name"; status=1
done < <(comm -13 <(named) <(files))
exit $status
