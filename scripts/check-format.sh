#!/usr/bin/env bash
# Checks that the C and C++ sources are laid out as .clang-format says (clang-format 14,
# Debian's): every file the repository tracks under a source folder, none rewritten.  With
# --fix it rewrites them in place instead.  Pictures of villages in the tests and the definition
# tables are drawn by hand between "// clang-format off" and "// clang-format on".
#
# Usage: check-format.sh [--fix]
# Exit status 0 when every file is laid out so; 1 with clang-format's own lines for each one
# that is not; 2 without clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "check-format: clang-format is not installed (scripts/deps.sh)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.c')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${files[@]}"
    exit 0
fi
if clang-format --dry-run --Werror "${files[@]}"; then
    echo "check-format: ${#files[@]} files, every one laid out as .clang-format says"
else
    echo "check-format: the files above differ from .clang-format; bash scripts/check-format.sh --fix lays them out" >&2
    exit 1
fi
