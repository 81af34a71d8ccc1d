#!/usr/bin/env bash
# The Windows drop target under Wine, as Explorer starts it: two good files
# (names with blanks and brackets), a broken file and a folder dropped on
# it. Each picture must be centered into a folder "wide" beside it, as the
# program centers it on its own, the originals left as they were; a dropped
# folder gives only the pictures directly in it, whatever the case of their
# extensions. The window shows a line a file and a summary, then waits for
# a key (given here on standard input).
#   windows_drop_test.sh LBM640.EXE LBM640-DROP.CMD SAMPLE SAMPLE
set -euo pipefail
program=$1 drop=$2 first=$3 second=$4
export WINEDEBUG=${WINEDEBUG:--all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$drop" "$work/"
mkdir -p "$work/pics/sub"
cp "$first" "$work/a picture (1).lbm"
cp "$second" "$work/second.LBM"
printf 'not a picture\n' > "$work/broken.lbm"
cp "$first" "$work/pics/Mixed.Lbm"
cp "$second" "$work/pics/notes.txt"
cp "$first" "$work/pics/sub/deeper.lbm"
cp -r "$work" "$work.original"
trap 'rm -rf "$work" "$work.original"' EXIT
windows() { winepath -w "$1" 2>/dev/null; }

output=$(cd "$work" && echo | wine cmd /c "$(windows "$work/$(basename "$drop")")" \
           "$(windows "$work/a picture (1).lbm")" "$(windows "$work/second.LBM")" \
           "$(windows "$work/broken.lbm")" "$(windows "$work/pics")" 2>/dev/null | tr -d '\r')
failures=0
fail() { echo "$*"; failures=$((failures + 1)); }
expected="done: a picture (1).lbm
done: second.LBM
failed: broken.lbm: Invalid : Form, Palette, or Body.
done: Mixed.Lbm
3 centered, 1 failed"
[[ $output == "$expected"* ]] || fail "the window showed:"$'\n'"$output"
[[ $output == *"Press any key"* ]] || fail "it did not wait for a key"
# Each picture centered beside it as the program centers it on its own.
for name in "a picture (1).lbm" second.LBM pics/Mixed.Lbm; do
  wide=$work/$(dirname "$name")/wide/$(basename "$name")
  (cd "$work.original" && wine "$(windows "$work.original/$(basename "$program")")" "$(windows "$work.original/$name")" \
     "$(windows "$work.original/expected.lbm")" >/dev/null 2>&1)
  cmp -s "$wide" "$work.original/expected.lbm" || fail "$name was not centered into wide/"
done
made=$(cd "$work" && find . -path '*wide*' -type f | sort | tr '\n' ' ')
[[ $made == "./pics/wide/Mixed.Lbm ./wide/a picture (1).lbm ./wide/second.LBM " ]] || fail "made: $made"
rm -rf "$work/wide" "$work/pics/wide" "$work.original/expected.lbm"
diff -r "$work" "$work.original" >/dev/null || fail "changed an original"
echo "drop target: $failures failures"
((failures == 0))
