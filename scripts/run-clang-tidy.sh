#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over src/ and sensor/, against the compile
# commands of a configured build (default build/dev). Exit 1 on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
[[ -f $build/compile_commands.json ]] || { echo "configure $build first" >&2; exit 2; }
# Generated sources (moc, uic) must exist before their includers can be checked.
cmake --build "$build" --target kv7000_qt_autogen kv7000_app >/dev/null
# Only the sources this build compiles: the Windows adapter's files are checked against a Windows
# build's commands, since without the Windows headers clang-tidy cannot read them.
mapfile -t files < <(git ls-files 'src/*.cpp' 'sensor/*.cpp' |
    while read -r file; do
        if grep -qF "\"file\": \"$PWD/$file\"" "$build/compile_commands.json"; then
            echo "$file"
        fi
    done)
printf '%s\n' "${files[@]}" | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet 2>/dev/null
