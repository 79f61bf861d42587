#!/usr/bin/env bash
# Applies the patches of scripts/juce-patches/ to the unpacked JUCE source, in the order of
# their file names, once. What the source holds is recorded beside it, in JUCE_DIR.applied.patch:
# each applied patch after a line "#### juce-patches/NAME". So a run with the same patches
# changes nothing (and leaves the build's JUCE objects alone), and a changed set replaces the
# old one: the patches from the first that differs on are reversed, last first, and the new
# ones applied, so that the files of the patches before it keep their times. A record without
# those lines is the single juce.patch that earlier checkouts applied, reversed as one.
#
#   apply-juce-patch.sh JUCE_DIR
set -euo pipefail

# Patches apply in the byte order of their names, whatever the locale.
export LC_ALL=C

juce=$1
patches_dir="$(cd "$(dirname "$0")" && pwd)/juce-patches"
record="$juce.applied.patch"
marker='#### juce-patches/'

shopt -s nullglob
patches=("$patches_dir"/*.patch)
shopt -u nullglob
[ ${#patches[@]} -gt 0 ] || { echo "no patches in $patches_dir" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for p in "${patches[@]}"; do
    # The record's marker line follows each patch: without a last newline it would join it.
    [ -z "$(tail -c 1 "$p")" ] || { echo "$p: no newline at its end" >&2; exit 1; }
    printf '%s%s\n' "$marker" "${p##*/}"
    cat "$p"
done >"$work/wanted"

if [ -f "$record" ] && cmp -s "$record" "$work/wanted"; then
    exit 0
fi

# The record as it stands: one file per applied patch, with its name.
rec_files=()
rec_names=()
if [ -f "$record" ]; then
    awk -v dir="$work" -v marker="$marker" '
        function start(name) {
            if (out != "") close(out)
            n++
            out = sprintf("%s/applied-%03d", dir, n)
            printf "" > out
            print name > (out ".name")
            close(out ".name")
        }
        index($0, marker) == 1 { start(substr($0, length(marker) + 1)); next }
        out == "" { start("juce.patch") }
        { print > out }
    ' "$record"

    for f in "$work"/applied-[0-9][0-9][0-9]; do
        [ -f "$f" ] || continue
        rec_files+=("$f")
        rec_names+=("$(cat "$f.name")")
    done
fi

# Writes the record of what the source now holds (removes it when that is nothing).
save_record()
{
    if [ ${#rec_files[@]} -eq 0 ]; then
        rm -f "$record"
        return
    fi

    local i
    for i in "${!rec_files[@]}"; do
        printf '%s%s\n' "$marker" "${rec_names[i]}"
        cat "${rec_files[i]}"
    done >"$record.partial"
    mv "$record.partial" "$record"
}

# The patches applied that are still wanted, in the same place.
keep=0
while [ "$keep" -lt ${#rec_files[@]} ] && [ "$keep" -lt ${#patches[@]} ] \
    && cmp -s "${rec_files[keep]}" "${patches[keep]}"; do
    keep=$((keep + 1))
done

# Applies (or with -R reverses) one patch without fuzz: one that no longer fits exactly stops
# the run rather than landing elsewhere. It is tried first, so that one that does not fit
# leaves the files' contents as they were.
#   run_patch NAME PATCH_FILE [-R]
run_patch()
{
    local out
    if ! out=$(patch -d "$juce" -p1 "${@:3}" -s --fuzz=0 --dry-run <"$2" 2>&1); then
        printf '%s\n' "$out" >&2
        echo "$1 does not fit the JUCE source in $juce" >&2
        exit 1
    fi
    patch -d "$juce" -p1 "${@:3}" -s --fuzz=0 --no-backup-if-mismatch <"$2"
}

for ((i = ${#rec_files[@]} - 1; i >= keep; i--)); do
    run_patch "${rec_names[i]} (reversed)" "${rec_files[i]}" -R
    echo "reversed ${rec_names[i]} in JUCE" >&2
    unset 'rec_files[i]' 'rec_names[i]'
    save_record
done

for ((i = keep; i < ${#patches[@]}; i++)); do
    p=${patches[i]}

    # JUCE's sources have CRLF line ends; the patches are written with LF ones.
    while read -r file; do
        if [ -f "$juce/$file" ] && grep -q $'\r' "$juce/$file"; then
            sed -i 's/\r$//' "$juce/$file"
        fi
    done < <(sed -n 's#^+++ b/\([^[:space:]]*\).*#\1#p' "$p")

    run_patch "${p##*/}" "$p"
    rec_files+=("$p")
    rec_names+=("${p##*/}")
    save_record
    echo "applied scripts/juce-patches/${p##*/} to JUCE" >&2
done

# The same patches under new names: only the record changes.
cp "$work/wanted" "$record"
