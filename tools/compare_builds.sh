#!/usr/bin/env bash
# Another build of lbm640 (another processor's, or Windows') against the
# host's, file by file: the same exit status, the same messages (line ends
# aside) and the same output bytes, to a new file and in place. The other
# build is started through RUNNER when the host cannot run it itself. A
# folder stands for its pictures: the files directly in it whose names end
# in .lbm, .bbm, .iff, .ilbm or .acbm, in any mix of small and capital
# letters.
#
#   RUNNER=wine tools/compare_builds.sh build/lbm640 build-windows/lbm640.exe FILE|FOLDER...
#   RUNNER=qemu-s390x tools/compare_builds.sh build/lbm640 build-s390x/lbm640 FILE|FOLDER...
#   tools/compare_builds.sh build/lbm640 build-i686/lbm640 FILE|FOLDER...
set -euo pipefail
reference=$(realpath "$1") other=$(realpath "$2")
shift 2
read -r -a runner <<<"${RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export WINEDEBUG=${WINEDEBUG:--all}
checked=0 differ=0
# Runs both builds on $work/input: "new" writes another file, "same" the input.
run_both() {
  local mode=$1 output=$2
  for side in reference other; do
    rm -f "$work/$side-out.lbm"
    cp "$work/input" "$work/$side-in.lbm"
    chmod u+w "$work/$side-in.lbm"  # a read-only copy is refused on Windows, even to an administrator
    local out=$work/$side-in.lbm
    [[ $output == new ]] && out=$work/$side-out.lbm
    local status=0
    (cd "$work" && if [[ $side == reference ]]; then "$reference" "$side-in.lbm" "$(basename "$out")"
                   else "${runner[@]}" "$other" "$side-in.lbm" "$(basename "$out")"; fi) \
      > "$work/$side.stdout" 2> "$work/$side.stderr" || status=$?
    echo "$status" > "$work/$side.status"
    tr -d '\r' < "$work/$side.stdout" | sed "s/$side-/X-/g" > "$work/$side.text"
    tr -d '\r' < "$work/$side.stderr" | sed "s/$side-/X-/g" >> "$work/$side.text"
    cp "$out" "$work/$side.result" 2>/dev/null || : > "$work/$side.result"
  done
  if cmp -s "$work/reference.status" "$work/other.status" && cmp -s "$work/reference.text" "$work/other.text" &&
     cmp -s "$work/reference.result" "$work/other.result"; then
    return 0
  fi
  echo "differs ($mode): $name"
  diff <(cat "$work/reference.status" "$work/reference.text") <(cat "$work/other.status" "$work/other.text") || true
  return 1
}
files=()
for argument in "$@"; do
  if [[ -d $argument ]]; then
    while IFS= read -r -d '' file; do files+=("$file"); done < <(
      find "$argument" -maxdepth 1 -type f \( -iname '*.lbm' -o -iname '*.bbm' -o -iname '*.iff' \
        -o -iname '*.ilbm' -o -iname '*.acbm' \) -print0 | sort -z)
  else
    files+=("$argument")
  fi
done
for file in "${files[@]}"; do
  name=$(basename "$file")
  cp "$file" "$work/input"
  for mode in new in-place; do
    checked=$((checked + 1))
    run_both "$mode" "$([[ $mode == new ]] && echo new || echo same)" || differ=$((differ + 1))
  done
done
echo "$(basename "$(dirname "$other")")/$(basename "$other") against $(basename "$(dirname "$reference")")/$(basename "$reference"): $checked runs, $differ differ"
((differ == 0))
