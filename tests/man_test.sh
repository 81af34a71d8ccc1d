#!/usr/bin/env bash
# The manual page renders without a groff warning, and holds every message of
# the README's table of exit statuses, word for word.
#   man_test.sh MANPAGE README
set -euo pipefail
page=$1 readme=$2
if ! command -v groff >/dev/null; then
  echo "groff is not installed"
  exit 77
fi
warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ -n $warnings ]]; then
  echo "groff warns:"
  echo "$warnings"
  exit 1
fi
# Rendered wide, without emphasis, with all white space as single blanks.
text=$(groff -man -Tutf8 -rLL=300n -P-cbou "$page" 2>/dev/null | tr -s ' \n\t' '   ')
# The first quoted text of each row's Message column (the third).
messages=$(sed -n '/^## Messages and exit statuses/,/^## /p' "$readme" | grep '^| [0-9]' |
           awk -F'|' '{ print $4 }' | sed -n 's/^[^`]*`\([^`]*\)`.*/\1/p' | sed 's/ *$//')
count=0 missing=0
while IFS= read -r message; do
  count=$((count + 1))
  squeezed=$(tr -s ' ' <<<"$message")
  if [[ $text != *"$squeezed"* ]]; then
    echo "not in the manual page: $message"
    missing=$((missing + 1))
  fi
done <<<"$messages"
echo "$count messages checked, $missing missing"
((count > 0 && missing == 0))
