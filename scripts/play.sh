#!/usr/bin/env bash
# Installs what is missing, builds and starts Korbalund.  The game runs in build/run: the save
# file is written there, the text database, map fragments and configuration sit one level up.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build
cd build/run
exec ../korbalund "$@"
