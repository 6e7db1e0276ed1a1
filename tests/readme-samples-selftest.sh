#!/usr/bin/env bash
# The README's sample check (tests/readme-samples-test.sh, given as the argument) on scratch
# documents, with a stand-in for korbalund-sim that prints five numbered lines (or writes them
# into the file after --chronicle, or fails with --fail): it passes a sample that is the output
# whole, or the output with lines left out where "..." stands, and refuses, naming the document
# and line, a sample whose lines differ or come in another order, one whose output has lines
# beyond its end, a command the paragraph above does not name, a command that fails, a program
# other than korbalund-sim, and markers that do not pair.
set -uo pipefail
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

mkdir -p "$scratch/build/rooms" "$scratch/source/docs"
: > "$scratch/build/text.txt"
cat > "$scratch/build/korbalund-sim" <<'SIM'
#!/usr/bin/env bash
out=/dev/stdout
while [ $# -gt 0 ]; do
    case "$1" in
        --chronicle) out=$2; shift ;;
        --fail) echo "korbalund-sim: asked to fail" >&2; exit 1 ;;
    esac
    shift
done
for n in 1 2 3 4 5; do echo "line $n"; done > "$out"
SIM
chmod +x "$scratch/build/korbalund-sim"

# expect NAME STATUS MESSAGE: checks the README written to the scratch source just before.
expect() {
    local name=$1 status=$2 message=$3 out rc=0
    out=$(bash "$check" "$scratch/source" "$scratch/build" 2>&1) || rc=$?
    if [ "$rc" != "$status" ] || [[ "$out" != *"$message"* ]]; then
        echo "FAIL $name: status $rc (wanted $status), output:"
        echo "$out"
        failed=1
    else
        echo "ok   $name"
    fi
}

# readme ARGS LINE...: a README whose one sample, from korbalund-sim ARGS, holds the lines.
readme() {
    local args=$1
    shift
    {
        echo "# A game"
        echo
        echo "What \`korbalund-sim $args\` gives:"
        echo "<!-- sample: korbalund-sim $args -->"
        echo
        for line in "$@"; do echo "    $line"; done
        echo
        echo "<!-- /sample -->"
    } > "$scratch/source/README.md"
}

readme "--seed 1" "line 1" "line 2" "line 3" "line 4" "line 5"
expect "the whole output" 0 "ok   README.md:4: korbalund-sim --seed 1"
readme "--seed 1" "line 1" "..." "line 5"
expect "lines left out in the middle" 0 "ok   README.md:4"
readme "--seed 1" "..." "line 2" "line 3" "..."
expect "lines left out at both ends" 0 "ok   README.md:4"
readme "--chronicle FILE" "line 1" "line 2" "..."
expect "the file the command writes" 0 "ok   README.md:4: korbalund-sim --chronicle FILE"
readme "--seed 1" "line 1" "line 2" "line 3" "line 4" "line 6"
expect "a line that differs" 1 'sample line 5 is "line 6", output line 5 "line 5"'
readme "--seed 1" "line 1" "..." "line 4" "line 3" "..."
expect "lines in another order" 1 'sample line 3, "line 4", and the lines after it'
readme "--seed 1" "line 1" "line 2" "line 3"
expect "output beyond the sample's end" 1 "the output has 5 lines, the sample 3"
readme "--seed 1" "..." "line 3" "line 4"
expect "a sample that must end the output" 1 'sample line 2 is "line 3", output line 4 "line 4"'
readme "--fail" "line 1"
expect "a command that fails" 1 "ended with status 1"

readme "--seed 1" "line 1" "..."
sed -i 's/^What .*/What the game gives:/' "$scratch/source/README.md"
expect "a command the paragraph does not name" 1 \
    "README.md:4: the paragraph above the sample does not name its command"
readme "--seed 1" "line 1" "..."
sed -i 's/korbalund-sim/korbalund/g' "$scratch/source/README.md"
expect "another program" 1 'README.md:4: a sample comes from korbalund-sim, not "korbalund"'
readme "--seed 1" "line 1" "..."
sed -i '/<!-- \/sample -->/d' "$scratch/source/README.md"
expect "a sample that never ends" 1 "the sample of line 4 never ends"
readme "--seed 1" "line 1" "..."
sed -i 's/^    line 1$/line 1/' "$scratch/source/README.md"
expect "a line that is no code" 1 "is not indented as code"
printf '# Nothing to check\n' > "$scratch/source/README.md"
expect "no sample at all" 1 "no sample found"

exit $failed
