#!/usr/bin/env bash
# The manual page renders without a groff warning, names this version, fits
# 80 columns as man shows it at MANWIDTH=80 (a line length of 78), holds
# every message of the README's table of exit statuses, word for word, and
# the README's folder recipes that write into another folder, as written.
#   man_test.sh MANPAGE README VERSION
set -euo pipefail
page=$1 readme=$2 version=$3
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
failures=0
wide=$(groff -man -Tascii -rLL=78n -P-cbou "$page" 2>/dev/null | awk 'length > 80')
if [[ -n $wide ]]; then
  echo "lines wider than 80 columns:"
  echo "$wide"
  failures=$((failures + 1))
fi
if ! grep -q "^\.TH LBM640 1 \"[0-9-]*\" \"lbm640 $version\"" "$page"; then
  echo "the .TH line does not name lbm640 $version: $(grep '^\.TH' "$page")"
  failures=$((failures + 1))
fi
# Rendered wide, as plain ASCII (so that quotes and dashes are the ones a
# shell takes), without emphasis, with all white space as single blanks.
text=$(groff -man -Tascii -rLL=300n -P-cbou "$page" 2>/dev/null | tr -s ' \n\t' '   ')
# The first quoted text of each row's Message column (the third).
messages=$(sed -n '/^## Messages and exit statuses/,/^## /p' "$readme" | grep '^| [0-9]' |
           awk -F'|' '{ print $4 }' | sed -n 's/^[^`]*`\([^`]*\)`.*/\1/p' | sed 's/ *$//')
count=0
while IFS= read -r message; do
  count=$((count + 1))
  squeezed=$(tr -s ' ' <<<"$message")
  if [[ $text != *"$squeezed"* ]]; then
    echo "not in the manual page: $message"
    failures=$((failures + 1))
  fi
done <<<"$messages"
recipes=0
while IFS= read -r -d '' recipe; do
  [[ $recipe == *wide* ]] || continue
  recipes=$((recipes + 1))
  squeezed=$(tr -s ' \n\t' '   ' <<<"$recipe" | sed 's/^ *//; s/ *$//')
  if [[ $text != *"$squeezed"* ]]; then
    echo "this recipe of the README is not in the manual page:"
    echo "$recipe"
    failures=$((failures + 1))
  fi
done < <(sed -n '/^## A folder of files/,/^## /p' "$readme" |
         awk '/^```bash$/ { inside = 1; next } inside && /^```$/ { inside = 0; printf "%c", 0; next } inside')
echo "$count messages and $recipes recipes checked, $failures failures"
((count > 0 && recipes > 0 && failures == 0))
