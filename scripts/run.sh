#!/usr/bin/env bash
# The main job: installs what is missing and builds every Vaultkeep program into build/bin.
set -euo pipefail
source "$(dirname "$0")/common.sh"
bash "$VK_ROOT/scripts/bootstrap.sh"
bash "$VK_ROOT/scripts/build.sh"
vk_log "programs built in $VK_BUILD/bin:"
ls -1 "$VK_BUILD/bin" 2>/dev/null | grep -iE '\.(exe|dll)$' || true
