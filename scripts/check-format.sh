#!/usr/bin/env bash
# Checks that every C++ file of the repository is formatted by its .clang-format; lists the ones
# that are not (exit 1). With --fix, formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ ${1:-} == --fix ]]; then
    clang-format -i "${files[@]}"
    exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
