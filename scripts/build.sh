#!/usr/bin/env bash
# Configures and builds into the folder named by the first argument (default "build"); further
# arguments go to cmake's configure step.  KORBALUND_JOBS compiles that many files at once
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j "${KORBALUND_JOBS:-$(nproc)}"
