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

# A build folder configured with the same dependency builds and options is configured again by
# ninja itself when a CMake file changed; configuring it anew each time took ten seconds of every
# start of the product.
configure_key="$(printf '%s\n' "$VK_TOOLCHAIN" "$dep_list" "$@")"
configure_stamp="$VK_BUILD/.vk-configured-with"
if [ ! -f "$VK_BUILD/build.ninja" ] || [ "$(cat "$configure_stamp" 2>/dev/null)" != "$configure_key" ]; then
    rm -f "$configure_stamp"
    cmake -S "$VK_ROOT" -B "$VK_BUILD" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$VK_TOOLCHAIN" \
        -DVK_DEP_PREFIXES="$dep_list" \
        "$@" >"$VK_BUILD.configure.log" 2>&1 || { cat "$VK_BUILD.configure.log"; exit 1; }
    printf '%s' "$configure_key" >"$configure_stamp"
fi
cmake --build "$VK_BUILD" -j "$VK_JOBS" "${targets[@]}"
