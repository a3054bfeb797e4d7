#!/usr/bin/env bash
# The Debug flavour's undefined-behaviour checks still stop a program and
# name the line: a signed overflow (a check that stops at an illegal
# instruction, reported by AddressSanitizer with the stack) and a downcast
# to the wrong type (a check that calls UBSan's runtime).
#   sanitizer-probe.sh PATH-TO-SANITIZER-PROBE SOURCE-FILE
set -uo pipefail
probe=$1
source=$2
failures=0
line_of() { grep -n "// probe: $1\$" "$source" | cut -d: -f1; }

# expect NAME STATUS(zero|nonzero) PATTERN...
expect() {
  local name=$1 want=$2
  shift 2
  local output status
  output=$("$probe" "$name" 2>&1)
  status=$?
  if { [ "$want" = zero ] && [ "$status" -ne 0 ]; } || { [ "$want" = nonzero ] && [ "$status" -eq 0 ]; }; then
    echo "FAIL $name: exit status $status"
    echo "$output"
    failures=$((failures + 1))
    return
  fi
  local pattern
  for pattern in "$@"; do
    if ! grep -qE -- "$pattern" <<<"$output"; then
      echo "FAIL $name: no line matching: $pattern"
      echo "$output"
      failures=$((failures + 1))
      return
    fi
  done
  echo "ok $name"
}

# Stopped at an illegal instruction, the first frame names the line; with
# UBSan's own messages (STEWARD_UBSAN_TRAP off), the message does.
expect overflow nonzero "#0 .* in sanitizer_probe::next\\(int\\) .*sanitizer_probe\\.cpp:$(line_of overflow):|sanitizer_probe\\.cpp:$(line_of overflow):[0-9]+: runtime error: signed integer overflow"
expect downcast nonzero "sanitizer_probe\\.cpp:$(line_of downcast):[0-9]+: runtime error: downcast of address .* which does not point to an object of type 'Square'"
expect nothing zero
exit $((failures > 0))
