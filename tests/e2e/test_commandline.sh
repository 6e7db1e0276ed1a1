#!/usr/bin/env bash
# The built program's command line, before any window opens: --help and --version print and
# end with status 0, a refused command line prints the help on standard error and ends with 2,
# and a program that finds no data says so instead of opening a window.
#
# Usage: test_commandline.sh BUILD_FOLDER
set -uo pipefail
# A refused start must not wait for a click in a message box.
export KORBALUND_NO_MESSAGE_BOX=1
build="$(cd "${1:?usage: test_commandline.sh BUILD_FOLDER}" && pwd)"
game="$build/korbalund"
work="$(mktemp -d "${TMPDIR:-/tmp}/korbalund-cmdline.XXXXXX")"
trap 'rm -rf "$work"' EXIT
failures=0
check()
{
    if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; failures=$((failures + 1)); fi
}
version="$(sed -n 's/^project(korbalund VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"

cd "$work"
"$game" --version > out.txt 2> err.txt; status=$?
check "--version ends with 0" '[ "$status" = 0 ]'
check "--version prints \"korbalund $version\"" '[ "$(cat out.txt)" = "korbalund $version" ] && [ ! -s err.txt ]'

"$game" --help > out.txt 2> err.txt; status=$?
check "--help ends with 0" '[ "$status" = 0 ]'
check "--help prints the usage and every option" \
    'grep -q "^Usage: korbalund" out.txt && grep -q -- "--user DIR" out.txt && grep -q -- "--data DIR" out.txt'

for args in "--bogus" "--user" "stray" "-v"; do
    "$game" $args > out.txt 2> err.txt; status=$?
    check "\"$args\" ends with 2" '[ "$status" = 2 ]'
    check "\"$args\" prints why and the help on standard error" \
        'grep -q "^korbalund: " err.txt && grep -q "^Usage: korbalund" err.txt && [ ! -s out.txt ]'
done

mkdir empty
HOME="$work/home" XDG_DATA_HOME= XDG_CONFIG_HOME= "$game" --data "$work/empty" > out.txt 2> err.txt; status=$?
check "a data folder without the data is refused" '[ "$status" != 0 ] && grep -q "does not hold the game.s data" err.txt'
check "nothing is written where the program was started, nor in the home folder" \
    '[ "$(ls -A "$work" | sort | tr "\n" " ")" = "empty err.txt out.txt " ]'

[ "$failures" = 0 ] && echo "all command-line checks passed" && exit 0
echo "$failures check(s) failed"
exit 1
