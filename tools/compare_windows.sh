#!/usr/bin/env bash
# lbm640.exe under Wine against the Linux build, file by file: the same exit
# status, the same messages (line ends aside) and the same output bytes, to
# a new file and in place.
#
#   tools/compare_windows.sh build/lbm640 build-windows/lbm640.exe FILE...
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=${WINEDEBUG:--all}
checked=0 differ=0
# Runs both builds on $work/input: "new" writes another file, "same" the input.
run_both() {
  local mode=$1 output=$2
  for side in linux windows; do
    rm -f "$work/$side-out.lbm"
    cp "$work/input" "$work/$side-in.lbm"
    chmod u+w "$work/$side-in.lbm"  # a read-only copy is refused on Windows, even to an administrator
    local out=$work/$side-in.lbm
    [[ $output == new ]] && out=$work/$side-out.lbm
    local status=0
    (cd "$work" && if [[ $side == linux ]]; then "$linux" "$side-in.lbm" "$(basename "$out")"; else wine "$windows" "$side-in.lbm" "$(basename "$out")"; fi) \
      > "$work/$side.stdout" 2> "$work/$side.stderr" || status=$?
    echo "$status" > "$work/$side.status"
    tr -d '\r' < "$work/$side.stdout" | sed "s/$side-/X-/g" > "$work/$side.text"
    tr -d '\r' < "$work/$side.stderr" | sed "s/$side-/X-/g" >> "$work/$side.text"
    cp "$out" "$work/$side.result" 2>/dev/null || : > "$work/$side.result"
  done
  if cmp -s "$work/linux.status" "$work/windows.status" && cmp -s "$work/linux.text" "$work/windows.text" &&
     cmp -s "$work/linux.result" "$work/windows.result"; then
    return 0
  fi
  echo "differs ($mode): $name"
  diff <(cat "$work/linux.status" "$work/linux.text") <(cat "$work/windows.status" "$work/windows.text") || true
  return 1
}
for file in "$@"; do
  name=$(basename "$file")
  cp "$file" "$work/input"
  for mode in new in-place; do
    checked=$((checked + 1))
    run_both "$mode" "$([[ $mode == new ]] && echo new || echo same)" || differ=$((differ + 1))
  done
done
echo "Windows against Linux: $checked runs, $differ differ"
((differ == 0))
