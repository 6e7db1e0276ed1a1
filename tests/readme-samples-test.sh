#!/usr/bin/env bash
# The samples of the README and the maintainers' guide come from the game as it is: every block
# between a line "<!-- sample: korbalund-sim ARGS -->" and a line "<!-- /sample -->" is what
# korbalund-sim prints when run with ARGS (or, when ARGS name the file FILE, what it writes into
# that file).  A sample may leave lines out: a line "..." stands for any number of them.  The
# paragraph just above the sample must name the command, `korbalund-sim ARGS`, as the reader is
# told it.
#
# Each command runs in a scratch copy of the build tree's layout (run/ beside text.txt and
# rooms/), with a user folder of its own, so that no save and none of the player's own villages
# change what it prints.
#
# Usage: readme-samples-test.sh SOURCE BUILD [--print]
#   SOURCE  the repository (README.md, docs/DEVELOPING.md);  BUILD  the folder of korbalund-sim
#   --print prints what each sample's command gives, whole, to paste into its sample
# Exit status 0 when every sample matches; 1 with the sample, the first line that differs and
# the whole output of its command otherwise.
set -uo pipefail
source=$(cd "$1" && pwd) || exit 1
build=$(cd "$2" && pwd) || exit 1
print=${3:-}
sim="$build/korbalund-sim"
[ -x "$sim" ] || { echo "readme-samples: no $sim; build first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/korbalund-samples.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$build/text.txt" "$work/"
cp -r "$build/rooms" "$work/"

failed=0
samples=0

# The samples of one document as records: "@LINE ARGS" for a sample's marker, then its lines
# (the code block's indentation taken off), "=" after the last one; "?LINE TEXT" for a marker
# that is wrong.  The paragraph above the marker comes as "^TEXT", its lines joined by blanks.
samples_of() {
    awk '
    function flush() {
        # Blank lines around the code block are no part of the sample.
        while (count > 0 && lines[count] == "") count--
        for (i = first; i <= count; i++) print "|" lines[i]
        print "="
    }
    /^<!-- sample: .* -->$/ {
        if (inside) { printf "?%d a sample begins inside the one of line %d\n", FNR, at; exit }
        args = $0
        sub(/^<!-- sample: /, "", args)
        sub(/ -->$/, "", args)
        printf "^%s\n@%d %s\n", paragraph, FNR, args
        inside = 1; at = FNR; count = 0; first = 1
        next
    }
    /^<!-- \/sample -->$/ {
        if (!inside) { printf "?%d a sample ends that never began\n", FNR; exit }
        while (first <= count && lines[first] == "") first++
        flush()
        inside = 0
        next
    }
    inside {
        if ($0 != "" && substr($0, 1, 4) != "    ") {
            printf "?%d a line of the sample of line %d is not indented as code\n", FNR, at
            exit
        }
        lines[++count] = substr($0, 5)
        next
    }
    /^[ \t]*$/ { paragraph = ""; next }
    { line = $0; sub(/^[ \t]+/, "", line); paragraph = paragraph == "" ? line : paragraph " " line }
    END { if (inside) printf "?%d the sample of line %d never ends\n", FNR, at }
    ' "$1"
}

# check_sample DOC LINE ARGS PARAGRAPH SAMPLE-FILE: runs the command and compares.
check_sample() {
    local doc=$1 line=$2 args=$3 paragraph=$4 expected=$5
    local where="$doc:$line"
    read -r -a words <<< "$args"
    if [ "${words[0]:-}" != korbalund-sim ]; then
        echo "FAIL $where: a sample comes from korbalund-sim, not \"${words[0]:-}\""
        return 1
    fi
    if [[ "$paragraph" != *"\`$args\`"* ]]; then
        echo "FAIL $where: the paragraph above the sample does not name its command \`$args\`"
        return 1
    fi
    local run="$work/run-$line" out="$work/out-$line" file=""
    rm -rf "$run" "$work/data"
    mkdir -p "$run"
    local argv=()
    for w in "${words[@]:1}"; do
        if [ "$w" = FILE ]; then
            file="$work/file-$line"
            argv+=("$file")
        else
            argv+=("$w")
        fi
    done
    local rc=0
    (cd "$run" && XDG_DATA_HOME="$work/data" "$sim" "${argv[@]}") > "$work/stdout-$line" \
        2> "$work/stderr-$line" || rc=$?
    if [ -n "$file" ]; then
        cp "$file" "$out" 2>/dev/null || : > "$out"
    else
        cp "$work/stdout-$line" "$out"
    fi
    if [ "$print" = --print ]; then
        echo "== $where: $args"
        sed 's/^/    /; s/^    $//' "$out"
        return 0
    fi
    if [ "$rc" != 0 ]; then
        echo "FAIL $where: \`$args\` ended with status $rc:"
        cat "$work/stderr-$line"
        return 1
    fi
    local why
    why=$(awk '
    FNR == NR { s[++n] = $0; next }
    { o[++m] = $0 }
    END {
        # Segments of the sample between its "..." lines, each found whole in the output, in order.
        pos = 1; k = 1
        openstart = n > 0 && s[1] == "..."
        openend = n > 0 && s[n] == "..."
        while (k <= n) {
            if (s[k] == "...") { k++; continue }
            first = k
            while (k <= n && s[k] != "...") k++
            len = k - first
            last = k > n
            if (first == 1 && !openstart) {
                at = 1
                if (last && m != len) {
                    printf "the output has %d lines, the sample %d", m, len
                    exit
                }
            } else if (last && !openend) {
                at = m - len + 1
                if (at < pos) at = -1
            } else {
                at = -1
                for (j = pos; j + len - 1 <= m && at < 0; j++) {
                    same = 1
                    for (i = 0; i < len && same; i++) same = s[first + i] == o[j + i]
                    if (same) at = j
                }
                if (at < 0) {
                    printf "sample line %d, \"%s\", and the lines after it up to the next \"...\" are not in the output after its line %d", first, s[first], pos - 1
                    exit
                }
            }
            if (at < 0) {
                printf "the output has %d lines where the sample, from its line %d, wants %d at its end", m, first, len
                exit
            }
            for (i = 0; i < len; i++) {
                if (s[first + i] != o[at + i]) {
                    printf "sample line %d is \"%s\", output line %d \"%s\"", first + i, s[first + i], at + i, o[at + i]
                    exit
                }
            }
            pos = at + len
        }
    }' "$expected" "$out")
    if [ -n "$why" ]; then
        echo "FAIL $where: \`$args\` no longer gives its sample: $why.  What it gives now:"
        sed 's/^/    /' "$out"
        return 1
    fi
    echo "ok   $where: $args"
}

for doc in README.md docs/DEVELOPING.md; do
    [ -f "$source/$doc" ] || continue
    paragraph="" line="" args="" expected=""
    while IFS= read -r record; do
        case "$record" in
            \?*) record=${record#\?}
                 echo "FAIL $doc:${record%% *}: ${record#* }"
                 failed=1 ;;
            ^*) paragraph=${record#^} ;;
            @*) record=${record#@}
                line=${record%% *}
                args=${record#* }
                expected="$work/expected-$line"
                : > "$expected" ;;
            \|*) printf '%s\n' "${record#|}" >> "$expected" ;;
            =) samples=$((samples + 1))
               check_sample "$doc" "$line" "$args" "$paragraph" "$expected" || failed=1 ;;
        esac
    done < <(samples_of "$source/$doc")
done
if [ "$samples" = 0 ]; then
    echo "FAIL no sample found in README.md or docs/DEVELOPING.md"
    failed=1
fi
exit $failed
