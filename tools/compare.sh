#!/usr/bin/env bash
# Speed comparison, side by side in one run: lbm640 against cp of the same
# file, netpbm (ilbmtoppm | pnmpad | ppmtoilbm) and ffmpeg (decode and pad),
# timed with hyperfine; lbm640's instructions per output pixel counted with
# callgrind, and its peak memory over that of an empty run of the program.
# Then lbm640 at the floor: against tools/safe_copy (read the file whole,
# write a new one beside the output, flush it, rename it over), on the hard
# picture and on a folder of small real files, one process a file.
# Then the browser page: its module under node against the program on the
# tall inputs, and the page in headless Chromium on a folder of 1000 small
# files against the program's loop over them, with the longest task of the
# page's thread while it converts 500.
# Prints the tables of docs/performance.md and the raw figures.
#
#   tools/compare.sh            (needs: hyperfine netpbm ffmpeg valgrind time python3,
#                               and for the page emscripten, chromium and node)
#   BEFORE=path/to/lbm640 tools/compare.sh
#                               (also counts another build's instructions on
#                               the same inputs, for a before and after)
#
# Inputs are 600 x 480 and 600 x 8000 pictures, 8-plane ByteRun1 ILBM and
# PBM, made by tools/make_bench_input; the 600 x 8000 picture as a 4- and a
# 5-plane ILBM and as vertical word runs is counted with callgrind only.
# The hard picture (600 x 8000, short packets) is a PBM packed by
# make_bench_input and an ILBM packed by netpbm's ppmtoilbm, as paint
# programs pack; the small files are tools/make_small_files.sh's 100. The
# work folder is under the build folder, on the same disk as a user's files
# would be: lbm640's runs include its flush to disk and rename.
#
# Two builds, both hardened: the package's (linked dynamically, as Debian
# requires) and the portable static one (-DLBM640_STATIC=ON). The floor
# program is linked statically with the same flags.
#
# hyperfine times one command after the other, so a machine whose speed
# drifts (a shared virtual machine) favours whichever ran in its quiet
# moment. The side-by-side run is therefore made ROUNDS times (3 unless
# set), the order of the commands reversed every other round; each ratio in
# the tables is the median of the rounds' ratios, with the lowest and
# highest beside it. The small files take FLOOR_ROUNDS rounds (9 unless
# set): a round is short, and the floor's ratio is the closest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-compare}
static_build=$build-static
cmake -S "$root" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target lbm640 make_bench_input safe_copy >/dev/null
cmake -S "$root" -B "$static_build" -DBUILD_TESTING=OFF -DLBM640_STATIC=ON >/dev/null
cmake --build "$static_build" -j2 --target lbm640 safe_copy >/dev/null
work=$(mktemp -d "$build/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
lbm640=$build/lbm640
static=$static_build/lbm640
floor=$static_build/safe_copy

for form in ilbm pbm; do
  for height in 480 8000; do
    "$build/make_bench_input" "$form" 600 "$height" "$work/$form-$height.lbm"
  done
done

pad="-left 20 -right 20"  # 600 -> 640, as lbm640 centers it
rounds=${ROUNDS:-3}
# Every other round runs the commands in the opposite order.
in_order() {
  local round=$1; shift
  if ((round % 2)); then printf '%s\n' "$@"; else printf '%s\n' "$@" | tac; fi
}

# One round of hyperfine over "name|command" pairs, in that round's order,
# into the JSON file given.
side_by_side() {
  local round=$1 json=$2 command arguments=()
  shift 2
  while IFS= read -r command; do arguments+=(-n "${command%%|*}" "${command#*|}"); done < <(in_order "$round" "$@")
  hyperfine -N --warmup 3 --min-runs 20 --export-json "$json" "${arguments[@]}" >/dev/null 2>&1
}

for round in $(seq "$rounds"); do
  for input in ilbm-480 ilbm-8000 pbm-480 pbm-8000; do
    in=$work/$input.lbm
    side_by_side "$round" "$work/$input.$round.json" \
      "cp|cp $in $work/out.cp" \
      "lbm640|$lbm640 $in $work/out.lbm" \
      "netpbm|sh -c 'ilbmtoppm -quiet $in | pnmpad -quiet $pad | ppmtoilbm -quiet -maxplanes 8 > $work/out.netpbm'" \
      "ffmpeg|ffmpeg -v error -y -i $in -vf pad=640:ih:(ow-iw)/2:0 -frames:v 1 $work/out.bmp"
  done
done

# Peak memory in KiB, the median of five runs (a single run varies by a
# tenth of a MiB); with no files, a run that only prints the usage.
peak_memory() {
  local run
  for run in 1 2 3 4 5; do
    (/usr/bin/time -f %M "$@" 2>&1 >/dev/null || true) | tail -1
  done | sort -n | sed -n 3p
}

for input in ilbm-480 ilbm-8000 pbm-480 pbm-8000; do
  in=$work/$input.lbm
  height=${input#*-}
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$lbm640" "$in" "$work/out.lbm" 2>&1 |
                 sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  # The usage run ends with status 1; time then prints a line before %M.
  peak=$(peak_memory "$lbm640" "$in" "$work/out.lbm")
  empty=$(peak_memory "$lbm640")
  echo "$input $instructions $height $peak $empty $(stat -c %s "$in")" >> "$work/counts"
done

# Other layouts, counted only: 4 and 5 planes, and vertical word runs.
for form in ilbm4 ilbm5 vdat; do
  "$build/make_bench_input" "$form" 600 8000 "$work/$form-8000.lbm"
  instructions=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$lbm640" "$work/$form-8000.lbm" \
                 "$work/out.lbm" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  echo "$form $instructions" >> "$work/layouts"
done

# --- At the floor ------------------------------------------------------------
"$build/make_bench_input" hard-pbm 600 8000 "$work/hard-pbm.lbm"
"$build/make_bench_input" hard-ppm 600 8000 "$work/hard.ppm"
ppmtoilbm -quiet -maxplanes 8 -fixplanes 8 -compress "$work/hard.ppm" > "$work/hard-ilbm.lbm"
for round in $(seq "$rounds"); do
  for input in hard-ilbm hard-pbm; do
    in=$work/$input.lbm
    side_by_side "$round" "$work/$input.$round.json" \
      "floor|$floor $in $work/out.floor" \
      "static|$static $in $work/out.static" \
      "package|$lbm640 $in $work/out.lbm" \
      "cp|cp $in $work/out.cp"
  done
done
count_instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
for input in hard-ilbm hard-pbm; do
  in=$work/$input.lbm
  peak=$(peak_memory "$lbm640" "$in" "$work/out.lbm")
  empty=$(peak_memory "$lbm640")
  echo "$input $(count_instructions "$static" "$in" "$work/out.lbm") $(count_instructions "$lbm640" "$in" \
        "$work/out.lbm") 8000 $peak $empty $(stat -c %s "$in")" >> "$work/hard"
done

# The small files: each command's loop over the folder, one process a file,
# timed whole.
"$root/tools/make_small_files.sh" "$work/small"
mkdir "$work/small-out"
# Nanoseconds of a program's loop over a folder's files into another.
loop_time() {
  local program=$1 folder=$2 out=$3 start end file
  start=$(date +%s%N)
  for file in "$folder"/*; do "$program" "$file" "$out/${file##*/}"; done
  end=$(date +%s%N)
  echo $((end - start))
}
for round in $(seq "${FLOOR_ROUNDS:-9}"); do
  while IFS='|' read -r name command; do
    echo "$name $(loop_time "$command" "$work/small" "$work/small-out")" >> "$work/small-times"
  done < <(in_order "$round" "floor|$floor" "static|$static" "package|$lbm640" "cp|cp")
done
small_file=$(ls "$work/small" | head -1)
echo "static $(count_instructions "$static" "$work/small/$small_file" "$work/out.lbm")" >> "$work/small-counts"
echo "package $(count_instructions "$lbm640" "$work/small/$small_file" "$work/out.lbm")" >> "$work/small-counts"
echo "floor $(count_instructions "$floor" "$work/small/$small_file" "$work/out.lbm")" >> "$work/small-counts"

# --- The page ----------------------------------------------------------------
# The module under node against the program on the tall inputs (the
# program's times are the hyperfine runs above), and the page in headless
# Chromium against the program's loop over the same folder of small files.
"$root/web/build.sh" >/dev/null
node "$root/web/test/speed.mjs" module "$work"/ilbm-8000.lbm "$work"/pbm-8000.lbm "$work"/hard-ilbm.lbm \
  "$work"/hard-pbm.lbm > "$work/page-module"
"$root/tools/make_small_files.sh" "$work/page-1000" 1000
"$root/tools/make_small_files.sh" "$work/page-500" 500
mkdir "$work/page-out"
for round in $(seq "$rounds"); do
  while read -r name; do
    if [ "$name" = page ]; then
      node "$root/web/test/speed.mjs" page "$work/page-1000" 1000 | sed -n 's/^page-ms /page /p' >> "$work/page-times"
    else
      echo "native $(($(loop_time "$lbm640" "$work/page-1000" "$work/page-out") / 1000000))" >> "$work/page-times"
    fi
  done < <(in_order "$round" page native)
done
node "$root/web/test/speed.mjs" page "$work/page-500" 500 > "$work/page-500-tasks"

# Another build on the same inputs, for a before and after.
if [ -n "${BEFORE:-}" ]; then
  for input in ilbm-480 ilbm-8000 pbm-480 pbm-8000 ilbm4-8000 ilbm5-8000 vdat-8000 hard-ilbm hard-pbm; do
    echo "$input $(count_instructions "$BEFORE" "$work/$input.lbm" "$work/out.lbm") \
          $(count_instructions "$lbm640" "$work/$input.lbm" "$work/out.lbm") \
          $(peak_memory "$BEFORE" "$work/$input.lbm" "$work/out.lbm") \
          $(peak_memory "$lbm640" "$work/$input.lbm" "$work/out.lbm")" >> "$work/before"
  done
fi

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

print()
def ratios(name, command, base):
    values = []
    for r in range(1, rounds + 1):
        results = json.load(open(os.path.join(work, f"{name}.{r}.json")))["results"]
        means = {result["command"]: result["mean"] for result in results}
        values.append(means[command] / means[base])
    return values
def floor_ms(name):
    means = []
    for r in range(1, rounds + 1):
        results = json.load(open(os.path.join(work, f"{name}.{r}.json")))["results"]
        means += [result["mean"] for result in results if result["command"] == "floor"]
    return statistics.median(means)
small = {}
for line in open(os.path.join(work, "small-times")):
    name, ns = line.split()
    small.setdefault(name, []).append(int(ns))
files = len(os.listdir(os.path.join(work, "small")))
small_counts = dict((line.split()[0], int(line.split()[1])) for line in open(os.path.join(work, "small-counts")))
hard = {}
for line in open(os.path.join(work, "hard")):
    name, static_instr, package_instr, height, peak, empty, size = line.split()
    hard[name] = (int(static_instr), int(package_instr), int(height), int(peak), int(empty), int(size))

print("| input | the floor (safe copy) | lbm640 static / floor | lbm640 package / floor | cp / floor | instructions per output pixel, static (package) | peak memory over an empty run |")
print("|---|---|---|---|---|---|---|")
def small_ratio(command):
    return [t / f for t, f in zip(small[command], small["floor"])]
print(f"| {files} real 320 x 200 files, a process each | {statistics.median(small['floor']) / files / 1e6:.2f} ms a file | "
      f"{cell(small_ratio('static'), 2)} | {cell(small_ratio('package'), 2)} | {cell(small_ratio('cp'), 2)} | "
      f"{small_counts['static']:,} ({small_counts['package']:,}) a file, the floor {small_counts['floor']:,} | |")
titles = {"hard-ilbm": "hard ILBM 600 x 8000, packed by ppmtoilbm", "hard-pbm": "hard PBM 600 x 8000"}
for name in ["hard-ilbm", "hard-pbm"]:
    static_instr, package_instr, height, peak, empty, size = hard[name]
    pixels = 640 * height
    print(f"| {titles[name]} | {floor_ms(name) * 1000:.2f} ms | {cell(ratios(name, 'static', 'floor'), 2)} | "
          f"{cell(ratios(name, 'package', 'floor'), 2)} | {cell(ratios(name, 'cp', 'floor'), 2)} | "
          f"{static_instr / pixels:.2f} ({package_instr / pixels:.2f}) | "
          f"{(peak - empty) / 1024:.1f} MiB (file {size / 2**20:.1f} MiB) |")
print()
for name in ["floor", "static", "package", "cp"]:
    print(f"small files, {name}, ms a file per round: " + ", ".join(f"{t / files / 1e6:.3f}" for t in small[name]))

print()
module = dict((line.split()[0], float(line.split()[1])) for line in open(os.path.join(work, "page-module")))
# The package's program, named lbm640 in the first runs and package in those
# at the floor.
native_ms = {}
for name, command in [("ilbm-8000", "lbm640"), ("pbm-8000", "lbm640"), ("hard-ilbm", "package"), ("hard-pbm", "package")]:
    medians = []
    for r in range(1, rounds + 1):
        results = json.load(open(os.path.join(work, f"{name}.{r}.json")))["results"]
        medians += [result["median"] for result in results if result["command"] == command]
    native_ms[name] = statistics.median(medians) * 1000
print("| input (600 x 8000) | the module under node, ms | the program, ms | module / program |")
print("|---|---|---|---|")
for name in ["ilbm-8000", "pbm-8000", "hard-ilbm", "hard-pbm"]:
    wasm = module[f"{name}.lbm"]
    print(f"| {name} | {wasm:.2f} | {native_ms[name]:.2f} | {wasm / native_ms[name]:.2f} |")
page_times = {}
for line in open(os.path.join(work, "page-times")):
    name, ms = line.split()
    page_times.setdefault(name, []).append(int(ms))
tasks = dict(line.split() for line in open(os.path.join(work, "page-500-tasks")))
print()
print("| the page | page | the program's loop | page / loop |")
print("|---|---|---|---|")
print(f"| 1000 real 320 x 200 files | {statistics.median(page_times['page']) / 1000:.2f} ms a file | "
      f"{statistics.median(page_times['native']) / 1000:.2f} ms a file | "
      f"{cell([p / n for p, n in zip(page_times['page'], page_times['native'])], 2)} |")
print()
print(f"longest task of the page's thread while it converts 500 files: {tasks['longest-task-ms']} ms "
      f"(0: none of 50 ms or more); the browser taking the folder before: {tasks['browser-pick-ms']} ms")
print("page ms per round: " + ", ".join(map(str, page_times["page"])) +
      "; the program's loop: " + ", ".join(map(str, page_times["native"])))

before = os.path.join(work, "before")
if os.path.exists(before):
    print()
    print("| input | instructions before | after | change | peak memory before | after |")
    print("|---|---|---|---|---|---|")
    for line in open(before):
        name, old, new, old_peak, new_peak = line.split()
        old, new = int(old), int(new)
        print(f"| {name} | {old:,} | {new:,} | {100 * (new - old) / old:+.1f}% | {int(old_peak) / 1024:.1f} MiB | "
              f"{int(new_peak) / 1024:.1f} MiB |")
PY
