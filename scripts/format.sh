#!/usr/bin/env bash
# Formats the C++ sources with .clang-format (the style the code is written in).
#   scripts/format.sh           formats every source under engine, game, app, tests, bench and fuzz
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted, exit 1 if any
#   scripts/format.sh FILE...   formats the files given
# The JavaScript inside EM_JS blocks is kept out of reach by "clang-format off" comments around it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed (apt-get install clang-format)" >&2; exit 1; }
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files 'engine/*' 'game/*' 'app/*' 'tests/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h)$')
fi
if $check; then
    # On every core: each file formatted into a pipe and compared with itself.
    bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c \
        'for f; do clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done' sh | sort)
    [ -z "$bad" ] || { echo "$bad"; exit 1; }
    exit 0
fi
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 16 clang-format --style=file -i
