#!/usr/bin/env bash
# Configures and builds every Vaultkeep program (and the tests) into $VK_BUILD.
#   bash scripts/build.sh [--product] [cmake configure options]
# --product builds only the product's programs and DLLs (the target vk_product) and the helper
# that scripts/run.sh uses to place wine's tray window, not the tests and benchmarks.
set -euo pipefail
source "$(dirname "$0")/common.sh"

targets=()
if [ "${1:-}" = --product ]; then
    targets=(--target vk_product PlaceTrayWindow)
    shift
fi

dep_list="$(vk_build_deps | paste -sd';')"

cmake -S "$VK_ROOT" -B "$VK_BUILD" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$VK_TOOLCHAIN" \
    -DVK_DEP_PREFIXES="$dep_list" \
    "$@" >"$VK_BUILD.configure.log" 2>&1 || { cat "$VK_BUILD.configure.log"; exit 1; }
cmake --build "$VK_BUILD" -j "$VK_JOBS" "${targets[@]}"
