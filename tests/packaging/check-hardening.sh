#!/usr/bin/env bash
# Checks the ELF of a built program for the hardening that cmake/Hardening.cmake asks for.
# Usage: check-hardening.sh BINARY FORTIFIED   (FORTIFIED: 1 when _FORTIFY_SOURCE applies to this build, else 0)
set -euo pipefail
binary=$1 fortified=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

header=$(readelf -hW "$binary")
dynamic=$(readelf -dW "$binary")
segments=$(readelf -lW "$binary")
imports=$(readelf --dyn-syms -W "$binary" | awk '$7 == "UND" { sub(/@.*/, "", $8); print $8 }')

grep -Eq 'Type:[[:space:]]+DYN' <<<"$header" || fail "not position-independent (ELF type is not DYN)"
grep -Eq '\(FLAGS_1\).*\<PIE\>' <<<"$dynamic" || fail "FLAGS_1 lacks PIE"
grep -Eq '\(FLAGS\).*\<BIND_NOW\>|\(FLAGS_1\).*\<NOW\>' <<<"$dynamic" || fail "no immediate binding (BIND_NOW)"
grep -Eq '^[[:space:]]*GNU_RELRO[[:space:]]' <<<"$segments" || fail "no GNU_RELRO segment"
grep -Eq '^[[:space:]]*GNU_STACK[[:space:]].*[[:space:]]RWE?[[:space:]]' <<<"$segments" || fail "no GNU_STACK segment"
grep -Eq '^[[:space:]]*GNU_STACK[[:space:]].*[[:space:]]RWE[[:space:]]' <<<"$segments" && fail "executable stack"
grep -qx '__stack_chk_fail' <<<"$imports" || fail "__stack_chk_fail not imported: no stack protector"

if [ "$fortified" = 1 ]; then
  # Whole lists, not early-exiting pipelines: under pipefail a reader that quits at its first match
  # would make the writer die of SIGPIPE and the check fail at random.
  checked=$(grep -Ex '__[a-z0-9_]+_chk' <<<"$imports" | grep -vx '__stack_chk_fail' || true)
  [ -n "$checked" ] || fail "no fortified (__*_chk) call imported: _FORTIFY_SOURCE missing"
  # With _FORTIFY_SOURCE the printf family always goes through its checked form.
  plain=$(grep -Ex '(v?f?|v?s)printf' <<<"$imports" || true)
  [ -z "$plain" ] || fail "unfortified calls imported: $(tr '\n' ' ' <<<"$plain")"
fi

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "hardening ok: $binary"
