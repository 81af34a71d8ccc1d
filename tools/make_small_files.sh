#!/usr/bin/env bash
# Makes the folder of small files for the speed comparison: the real
# 320 x 200 pictures of tests/samples that lbm640 centers (paint-program
# PBM, ILBM with and without a mask plane, Atari ST vertical runs, ACBM),
# copied under new names to COUNT files (100 unless given).
#   tools/make_small_files.sh FOLDER [COUNT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1 count=${2:-100}
sources=(sr_ALKU_PIC001.LBM sr_BEG_TMP.BBM sr_GLENZ_PIC001.LBM sr_WATER_FONA.LBM serenity_test-stencil.iff
         zigimg_sample-ilbm-4bit-compressed-atari.iff zigimg_sample-8bit.acbm)
mkdir -p "$folder"
for ((i = 0; i < count; i++)); do
  source=${sources[i % ${#sources[@]}]}
  cp "$root/tests/samples/$source" "$folder/$(printf 'picture-%03d' "$i").${source##*.}"
done
