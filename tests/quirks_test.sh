#!/usr/bin/env bash
# Every test that docs/quirks.md names as pinning a tolerance exists, so the
# list cannot go stale when a test is renamed.
#   quirks_test.sh QUIRKS.md [EMULATOR] TEST_PROGRAM...
set -euo pipefail
quirks=$1 emulator=$2
shift 2
runner=()
[[ -n $emulator ]] && runner=("$emulator")
known=$(for program in "$@"; do
          "${runner[@]}" "$program" --gtest_list_tests | tr -d '\r' |
            awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'
        done)
named=$(grep -o '`[A-Za-z]*\.[A-Za-z0-9]*`' "$quirks" | tr -d '`' | sort -u)
missing=0
while IFS= read -r test; do
  if ! grep -qx "$test" <<<"$known"; then
    echo "no such test: $test"
    missing=$((missing + 1))
  fi
done <<<"$named"
echo "$(wc -l <<<"$named") tests named, $missing missing"
((missing == 0))
