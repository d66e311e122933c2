#!/usr/bin/env bash
# The C++ sources are as .clang-format has them: names every file clang-format would change, and how to
# change it. Usage: check-format.sh SOURCE-DIR CLANG-FORMAT
set -euo pipefail
cd "$1"
clang_format=$2
unformatted=()
while IFS= read -r -d '' file; do
  "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(find app bench cli engine measure platform tests ui \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ ${#unformatted[@]} -gt 0 ]; then
  printf 'FAIL: not as .clang-format has it: %s\n' "${unformatted[@]}" >&2
  echo "clang-format -i FILE formats one; $clang_format --dry-run FILE shows where" >&2
  exit 1
fi
echo "every C++ source is as .clang-format has it"
