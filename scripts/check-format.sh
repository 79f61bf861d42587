#!/usr/bin/env bash
# Fails when any of our C++ sources differs from what clang-format makes of it, or when a
# tracked file's name looks like shell debris (a control character, or a redirection gone
# wrong such as a file called "2" followed by a line break): such a file never lands.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if git rev-parse --git-dir >/dev/null 2>&1; then
    odd=$(git ls-files -z | LC_ALL=C grep -zE '[[:cntrl:]]|^-|^[0-9]+$|=$' | tr '\0' '\n' | cat -v || true)

    if [ -n "$odd" ]; then
        echo "tracked files whose names look like accidents (git rm them):" >&2
        printf '%s\n' "$odd" >&2
        exit 1
    fi
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find app protocol discovery show panels lookandfeel tests tools -name '*.cpp' -o -name '*.h')
[ ${#files[@]} -eq 0 ] && exit 0
clang-format --dry-run --Werror "${files[@]}"
