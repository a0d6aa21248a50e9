#!/usr/bin/env bash
# Checks that includes run one way, from the programs down to the protocol, and that no file of
# the core names a Qt or POSIX header. Prints every include that breaks the rule; exit 1 if any.
set -euo pipefail
cd "$(dirname "$0")/.."

# What each folder may include, besides itself and the standard library.
declare -A allowed=(
    [src/core/protocol]=""
    [src/core/input]=""
    [src/core/monitor]="protocol"
    [src/core/form]="input monitor protocol"
    [src/core/handlers]="form input monitor protocol"
    [src/core/wake]="form input monitor protocol"
    [src/core/finder]="handlers form input monitor protocol"
    [src/core/datalog]="monitor protocol"
    [src/core/transport]="input monitor protocol"
    [src/core/provision]="wake handlers form input monitor protocol"
    [src/core/script]="provision wake finder datalog handlers form input monitor protocol"
    [src/qt]="qt transport script provision wake finder datalog handlers form input monitor protocol sensor"
    [src/app]="app qt transport script provision wake finder datalog handlers form input monitor protocol"
)

status=0
for folder in "${!allowed[@]}"; do
    [[ -d $folder ]] || continue
    own=$(basename "$folder")
    while IFS=: read -r file line text; do
        target=$(sed -E 's/#include "([^/"]+)\/.*/\1/' <<<"$text")
        if [[ $target == "$own" ]] || [[ " ${allowed[$folder]} " == *" $target "* ]]; then
            continue
        fi
        echo "$file:$line: $folder may not include $target/: $text"
        status=1
    done < <(grep -rnE '^#include "[^/"]+/' "$folder" || true)
done

# The core is plain C++: no Qt, no POSIX.
while IFS= read -r hit; do
    echo "$hit: the core includes a Qt or POSIX header"
    status=1
done < <(grep -rnE '^#include <(Q[A-Za-z]*|q[a-z]+\.h|unistd\.h|termios\.h|fcntl\.h|poll\.h|pthread\.h|pty\.h|sys/[a-z_]+\.h)>' src/core || true)

exit $status
