#!/usr/bin/env bash
# Speed comparison, side by side in one run: lbm640 against cp of the same
# file, netpbm (ilbmtoppm | pnmpad | ppmtoilbm) and ffmpeg (decode and pad),
# timed with hyperfine; lbm640's instructions per output pixel counted with
# callgrind, and its peak memory over that of an empty run of the program.
# Prints the README's Performance table (ratios) and the raw figures.
#
#   tools/compare.sh            (needs: hyperfine netpbm ffmpeg valgrind time python3)
#
# Inputs are 600 x 480 and 600 x 8000 pictures, 8-plane ByteRun1 ILBM and
# PBM, made by tools/make_bench_input; the 600 x 8000 picture as a 4- and a
# 5-plane ILBM and as vertical word runs is counted with callgrind only. The work folder is under the build
# folder, on the same disk as a user's files would be: lbm640's runs include
# its flush to disk and rename.
#
# hyperfine times one command after the other, so a machine whose speed
# drifts (a shared virtual machine) favours whichever ran in its quiet
# moment. The side-by-side run is therefore made ROUNDS times (3 unless
# set); each ratio in the table is the median over the rounds, with the
# lowest and highest beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-compare}
cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target lbm640 make_bench_input >/dev/null
work=$(mktemp -d "$build/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
lbm640=$build/lbm640

for form in ilbm pbm; do
  for height in 480 8000; do
    "$build/make_bench_input" "$form" 600 "$height" "$work/$form-$height.lbm"
  done
done

pad="-left 20 -right 20"  # 600 -> 640, as lbm640 centers it
rounds=${ROUNDS:-3}
for round in $(seq "$rounds"); do
  for input in ilbm-480 ilbm-8000 pbm-480 pbm-8000; do
    in=$work/$input.lbm
    hyperfine -N --warmup 3 --min-runs 20 --export-json "$work/$input.$round.json" \
      -n cp "cp $in $work/out.cp" \
      -n lbm640 "$lbm640 $in $work/out.lbm" \
      -n netpbm "sh -c 'ilbmtoppm -quiet $in | pnmpad -quiet $pad | ppmtoilbm -quiet -maxplanes 8 > $work/out.netpbm'" \
      -n ffmpeg "ffmpeg -v error -y -i $in -vf pad=640:ih:(ow-iw)/2:0 -frames:v 1 $work/out.bmp" \
      >/dev/null 2>&1
  done
done

for input in ilbm-480 ilbm-8000 pbm-480 pbm-8000; do
  in=$work/$input.lbm
  height=${input#*-}
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$lbm640" "$in" "$work/out.lbm" 2>&1 |
                 sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  peak=$(/usr/bin/time -f %M "$lbm640" "$in" "$work/out.lbm" 2>&1 >/dev/null)
  # The usage run ends with status 1; time then prints a line before %M.
  empty=$( (/usr/bin/time -f %M "$lbm640" 2>&1 >/dev/null || true) | tail -1)
  echo "$input $instructions $height $peak $empty $(stat -c %s "$in")" >> "$work/counts"
done

# Other layouts, counted only: 4 and 5 planes, and vertical word runs.
for form in ilbm4 ilbm5 vdat; do
  "$build/make_bench_input" "$form" 600 8000 "$work/$form-8000.lbm"
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$lbm640" "$work/$form-8000.lbm" \
                 "$work/out.lbm" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  echo "$form $instructions" >> "$work/layouts"
done

python3 - "$work" "$rounds" <<'PY'
import json, os, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
counts = {}
for line in open(os.path.join(work, "counts")):
    name, instr, height, peak, empty, size = line.split()
    counts[name] = (int(instr), int(height), int(peak), int(empty), int(size))

def cell(values, digits):
    """The median, and the lowest and highest when there is more than one round."""
    text = f"{statistics.median(values):.{digits}f}"
    if len(values) > 1:
        text += f" ({min(values):.{digits}f}–{max(values):.{digits}f})"
    return text

print("| input (600 wide) | lbm640 / cp | netpbm / lbm640 | ffmpeg / lbm640 | instructions per output pixel | peak memory over an empty run |")
print("|---|---|---|---|---|---|")
raw = []
for name in ["ilbm-480", "ilbm-8000", "pbm-480", "pbm-8000"]:
    means = []
    for r in range(1, rounds + 1):
        results = json.load(open(os.path.join(work, f"{name}.{r}.json")))["results"]
        means.append({result["command"]: result["mean"] for result in results})
    instr, height, peak, empty, size = counts[name]
    image = 640 * height
    form, h = name.split("-")
    print(f"| {form.upper()} 600 x {h} | {cell([m['lbm640'] / m['cp'] for m in means], 1)} | "
          f"{cell([m['netpbm'] / m['lbm640'] for m in means], 0)} | "
          f"{cell([m['ffmpeg'] / m['lbm640'] for m in means], 0)} | "
          f"{instr / image:.1f} | {(peak - empty) / 1024:.1f} MiB (file {size / 2**20:.1f} MiB, image {image / 2**20:.1f} MiB) |")
    rounds_text = "; ".join(", ".join(f"{k} {v * 1000:.2f}" for k, v in m.items()) for m in means)
    raw.append(f"{name} ({instr} instructions), ms per round: {rounds_text}")
print()
for line in raw:
    print(line)
print()
print("| input (600 x 8000) | instructions per output pixel |")
print("|---|---|")
print(f"| ILBM, 8 planes, ByteRun1 | {counts['ilbm-8000'][0] / (640 * 8000):.2f} |")
names = {"ilbm4": "ILBM, 4 planes, ByteRun1", "ilbm5": "ILBM, 5 planes, ByteRun1",
         "vdat": "ILBM, 8 planes, vertical word runs (Compression 2)"}
for line in open(os.path.join(work, "layouts")):
    name, instr = line.split()
    print(f"| {names[name]} | {int(instr) / (640 * 8000):.2f} |")
PY
