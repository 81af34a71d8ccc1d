#!/usr/bin/env bash
# Builds build-web/lbm640.html, the browser page: the zip library and the
# test tools from npm (web/node_modules, as the lock file pins them) when
# they are missing, then the module with Emscripten and the page around it.
#   web/build.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ -d "$root/web/node_modules/fflate" ] || npm ci --prefix "$root/web" --no-audit --no-fund
# Debian's emscripten runs its JavaScript tools with the node on PATH; a
# node from elsewhere finds Debian's node modules only through NODE_PATH.
# The system's Emscripten cache is complete and read-only: no other.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
unset EM_CACHE
emcmake cmake -S "$root" -B "$root/build-web" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-web" -j2
