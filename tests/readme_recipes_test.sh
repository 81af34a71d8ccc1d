#!/usr/bin/env bash
# Runs every recipe of the README's "A folder of files" (its ```bash blocks),
# as written there, on a folder of awkward names, and checks what each made:
#   readme_recipes_test.sh README PROGRAM [EMULATOR] SAMPLE...
# The folder holds names with blanks, a leading dash, a line break and
# letters beyond ASCII, extensions in any mix of cases, a file that is not an
# image, a file of another kind, two files of the same name in different
# folders, a folder named like a picture, a link to a picture and a broken
# link. Every recipe must center each picture it takes exactly as the
# program does on its own, read through the link (in place: replace the
# file it names, the link staying a link), never touch the others, name the
# broken file and no other, and end with a status other than 0. A recipe
# that uses find must take the whole tree, mirrored; the others only the
# folder itself.
set -euo pipefail
readme=$1 program=$(realpath "$2") emulator=$3
shift 3
samples=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lbm640 on PATH, started through the emulator where there is one.
mkdir "$work/bin"
if [[ -n $emulator ]]; then
  printf '#!/bin/sh\nexec %q %q "$@"\n' "$emulator" "$program" > "$work/bin/lbm640"
  chmod +x "$work/bin/lbm640"
else
  ln -s "$program" "$work/bin/lbm640"
fi
export PATH="$work/bin:$PATH"

# name (relative to pics) and the sample it is a copy of; "" for no image.
make_pics() {
  local pics=$1
  mkdir -p "$pics/sub/deeper"
  cp "${samples[0]}" "$pics/a b.lbm"
  cp "${samples[1]}" "$pics/-dash.LBM"
  cp "${samples[2]}" "$pics/new
line.bbm"
  cp "${samples[0]}" "$pics/ärger.IFF"
  cp "${samples[0]}" "$pics/same.lbm"
  cp "${samples[1]}" "$pics/sub/same.lbm"
  cp "${samples[2]}" "$pics/sub/deeper/x.iff"
  cp "${samples[1]}" "$pics/Mixed.Lbm"
  cp "${samples[2]}" "$pics/pic.Iff"
  printf 'not an image\n' > "$pics/broken.iff"
  printf 'notes\n' > "$pics/notes.txt"
  mkdir "$pics/x.lbm"
  ln -s "a b.lbm" "$pics/link.lbm"
  ln -s "nowhere.lbm" "$pics/gone.lbm"
}
top_images=("a b.lbm" "-dash.LBM" "new
line.bbm" "ärger.IFF" "same.lbm" "Mixed.Lbm" "pic.Iff")
deep_images=("sub/same.lbm" "sub/deeper/x.iff")

# What the program makes of one file on its own.
centered() {
  lbm640 "$1" "$work/expected.lbm" && cat "$work/expected.lbm"
}

failures=0
fail() { echo "recipe $number: $*"; failures=$((failures + 1)); }

# The ```bash blocks of the section, each as one string.
recipes=()
recipe="" inside=false
while IFS= read -r line; do
  if [[ $line == '```bash' ]]; then inside=true recipe=""; continue; fi
  if $inside && [[ $line == '```' ]]; then inside=false; recipes+=("$recipe"); continue; fi
  $inside && recipe+="$line"$'\n'
done < <(sed -n '/^## A folder of files/,/^## /p' "$readme")
((${#recipes[@]} > 0)) || { echo "no recipes found in $readme"; exit 1; }

number=0
for recipe in "${recipes[@]}"; do
  number=$((number + 1))
  run=$work/run$number
  mkdir "$run" "$run/original"
  make_pics "$run/pics"
  make_pics "$run/original/pics"
  status=0
  (cd "$run" && bash -c "$recipe") > "$run/stdout" 2> "$run/stderr" || status=$?
  ((status != 0)) || fail "ended with status 0 though a file failed"
  grep -q '^failed: .*broken\.iff$' "$run/stderr" || fail "did not name broken.iff: $(cat "$run/stderr")"
  ! grep -q -e '^failed: ' -e 'x\.lbm' -e 'gone\.lbm' < <(grep -v '^failed: .*broken\.iff$' "$run/stderr") ||
    fail "reported more than broken.iff: $(cat "$run/stderr")"
  cmp -s "$run/pics/broken.iff" "$run/original/pics/broken.iff" || fail "changed broken.iff"
  cmp -s "$run/pics/notes.txt" "$run/original/pics/notes.txt" || fail "changed notes.txt"
  [[ -d $run/pics/x.lbm && -z $(ls -A "$run/pics/x.lbm") ]] || fail "changed the folder x.lbm"
  [[ $(readlink "$run/pics/gone.lbm") == nowhere.lbm && ! -e $run/pics/nowhere.lbm ]] ||
    fail "changed the broken link"
  [[ $(readlink "$run/pics/link.lbm") == "a b.lbm" ]] || fail "the link is no longer a link to a b.lbm"
  if [[ $recipe != *wide* ]]; then
    # In place: each image of the folder itself replaced, the subfolders untouched.
    for name in "${top_images[@]}"; do
      cmp -s "$run/pics/$name" <(centered "$run/original/pics/$name") || fail "did not center $name in place"
    done
    for name in "${deep_images[@]}"; do
      cmp -s "$run/pics/$name" "$run/original/pics/$name" || fail "changed $name"
    done
    continue
  fi
  expected=("${top_images[@]}")
  [[ $recipe == *find* ]] && expected+=("${deep_images[@]}")
  cmp -s "$run/wide/link.lbm" <(centered "$run/original/pics/a b.lbm") || fail "did not read through link.lbm"
  [[ ! -L $run/wide/link.lbm ]] || fail "wide/link.lbm is a link"
  expected+=("link.lbm")
  for name in "${expected[@]}"; do
    cmp -s "$run/wide/$name" <(centered "$run/original/pics/$name") || fail "wide/$name is not $name centered"
  done
  made=$(cd "$run/wide" && find . -type f -printf x | wc -c)
  ((made == ${#expected[@]})) || fail "made $made files in wide/, not ${#expected[@]}"
done
echo "${#recipes[@]} recipes run, $failures failures"
((failures == 0))
