#!/usr/bin/env bash
# Builds the page and the program it is checked against, then runs the
# page's tests in headless Chromium (/usr/bin/chromium unless LBM640_BROWSER
# names another): every answer and byte the page gives is the program's.
#   web/test.sh
# LBM640_SCREENSHOT=docs/page.png web/test.sh also remakes the README's
# picture of the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$root/build/CMakeCache.txt" ] || cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j2 --target lbm640 >/dev/null
"$root/web/build.sh"
node --test "$root/web/test/page.test.mjs"
