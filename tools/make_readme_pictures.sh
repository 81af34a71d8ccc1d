#!/usr/bin/env bash
# The README's before and after pictures: the bundled example and what
# lbm640 makes of it, turned into PNG by netpbm (ilbmtoppm | pnmtopng).
#
#   tools/make_readme_pictures.sh build/lbm640           writes docs/*.png
#   tools/make_readme_pictures.sh --check build/lbm640   fails when they are out of date
set -euo pipefail
check=false
if [[ ${1:-} == --check ]]; then
  check=true
  shift
fi
program=$(realpath "${1:?usage: $0 [--check] path/to/lbm640}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$program" "$root/examples/sunset.lbm" "$work/sunset-640.lbm"
ilbmtoppm -quiet "$root/examples/sunset.lbm" | pnmtopng -quiet > "$work/sunset-before.png"
ilbmtoppm -quiet "$work/sunset-640.lbm" | pnmtopng -quiet > "$work/sunset-after.png"

status=0
for picture in sunset-before.png sunset-after.png; do
  if $check; then
    if ! cmp -s "$work/$picture" "$root/docs/$picture"; then
      echo "docs/$picture is out of date: run tools/make_readme_pictures.sh $1"
      status=1
    fi
  else
    cp "$work/$picture" "$root/docs/$picture"
  fi
done
exit $status
