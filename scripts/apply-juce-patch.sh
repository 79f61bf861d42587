#!/usr/bin/env bash
# Applies scripts/juce.patch to the unpacked JUCE source, once: a copy of the patch last applied
# is kept beside the source, so a run with the same patch changes nothing (and leaves the build's
# JUCE objects alone), and a changed patch replaces the old one (reversed first).
#
#   apply-juce-patch.sh JUCE_DIR
set -euo pipefail

juce=$1
patch_file="$(cd "$(dirname "$0")" && pwd)/juce.patch"
applied="$juce.applied.patch"

if [ -f "$applied" ] && cmp -s "$applied" "$patch_file"; then
    exit 0
fi

if [ -f "$applied" ]; then
    patch -d "$juce" -p1 -R -s --no-backup-if-mismatch < "$applied"
    rm -f "$applied"
fi

# JUCE's sources have CRLF line ends; the patch is written with LF ones.
for file in $(sed -n 's#^+++ b/\([^[:space:]]*\).*#\1#p' "$patch_file"); do
    sed -i 's/\r$//' "$juce/$file"
done

patch -d "$juce" -p1 -s --dry-run < "$patch_file" >/dev/null
patch -d "$juce" -p1 -s --no-backup-if-mismatch < "$patch_file"
cp "$patch_file" "$applied"
echo "applied scripts/juce.patch to JUCE" >&2
