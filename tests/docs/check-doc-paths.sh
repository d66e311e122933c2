#!/usr/bin/env bash
# Every path the documents name exists: the links of README.md, CONTRIBUTING.md and docs/*.md (from the
# document's folder), each `path` in backquotes that starts at a top-level folder or file of the tree, and
# each `Name.h`, `Name.cpp` or `Name.ui` named alone, which must be a file somewhere in the tree.
# Usage: check-doc-paths.sh SOURCE-DIR
set -euo pipefail
cd "$1"
top='app|bench|cli|cmake|docs|engine|measure|packaging|platform|tests|tools|ui|Makefile|CMakeLists\.txt|README\.md|CONTRIBUTING\.md|LICENSE'
# The tree's files, for the names given alone (the build folder is no part of it).
sources=$(find . -path ./build\* -prune -o -type f -printf '%f\n' | sort -u)
missing=0
fail() {
  echo "FAIL: $1 names $2, which does not exist" >&2
  missing=$((missing + 1))
}
documents=(README.md docs/*.md)
[ ! -e CONTRIBUTING.md ] || documents+=(CONTRIBUTING.md)
for document in "${documents[@]}"; do
  folder=$(dirname "$document")
  while IFS= read -r link; do
    target=${link%%#*}
    [ -z "$target" ] || [ -e "$folder/$target" ] || fail "$document" "$link"
  done < <(grep -oE '\]\([^)]+\)' "$document" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^(https?|mailto):' || true)
  while IFS= read -r quoted; do
    if [[ $quoted =~ ^($top)(/[A-Za-z0-9_.+-]+)*/?$ ]]; then
      [ -e "$quoted" ] || fail "$document" "$quoted"
    elif [[ $quoted =~ ^[A-Za-z0-9_+-]+\.(h|cpp|ui)$ ]]; then
      grep -qxF "$quoted" <<<"$sources" || fail "$document" "$quoted"
    fi
  done < <(grep -oE '`[^`]+`' "$document" | tr -d '`' || true)
done
[ "$missing" -eq 0 ] || exit 1
echo "every path the ${#documents[@]} documents name exists"
