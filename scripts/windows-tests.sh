#!/usr/bin/env bash
# The Windows program under wine, as on a clean Windows machine:
#   1. Qt for Windows (scripts/windows-qt.sh: cached outside the clone, built when missing) and
#      GoogleTest for MinGW;
#   2. the whole tool cross-built with the windows preset (build/windows-tool), and its suites run
#      under wine: the core's, the serial adapters' (the Win32 adapter over two ports joined by a
#      pty pair), the window's offscreen;
#   3. end to end through COM1, mapped to a pty with the Linux kv7000-sensor behind it: a script run
#      of kv7000-tool.exe reads moisture and voltage, writes a setting and changes the address; the
#      scan finds the sensor at 19200 baud; a sensor that vanishes closes the port;
#   4. the installer (NSIS) and the ZIP; the installer runs silently in a fresh prefix, the
#      installed files are checked, the installed program runs a script through COM1 and shows its
#      window in Chinese and in English on a virtual X display (pictures in
#      build/windows-tool/pictures), and it uninstalls cleanly.
# Every wine prefix maps COM1 to COM25 before any Windows program runs (scripts/wine-prefix.sh);
# none ever reaches the system's serial devices. As root, installs the Debian packages it needs.
# Prints the time of each step. Exits non-zero at the first failure.
#
#   scripts/windows-tests.sh [--prepare]
#
# --prepare installs the packages and fetches Qt's sources, then stops: what needs apt is done, and
# scripts/windows-qt.sh can build in the background while other work installs packages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
started=$SECONDS
build=build/windows-tool
work=$root/$build/run
children=()

finish() {
    local status=$?
    if [[ -n ${WINESERVER:-} && -n ${WINEPREFIX:-} ]]; then
        "$WINESERVER" -k 2>/dev/null || true
    fi
    local child
    for child in "${children[@]}"; do
        kill "$child" 2>/dev/null || true
    done
    echo "windows-tests: $((SECONDS - started)) s, exit $status"
}
trap finish EXIT

step_started=$SECONDS
step() {
    echo "windows-tests: $((SECONDS - step_started)) s"
    step_started=$SECONDS
    printf '\n--- %s\n' "$1"
}
fail() {
    echo "windows-tests: $*" >&2
    exit 1
}

packages=(cmake ninja-build g++ g++-mingw-w64-x86-64-posix wine64 googletest nsis socat xvfb xauth
    x11-utils imagemagick fonts-wqy-microhei)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    ((EUID == 0)) || fail "missing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [[ ${1:-} == --prepare ]]; then
    scripts/windows-qt.sh --fetch >/dev/null
    exit 0
fi

step "Qt for Windows"
qt_prefix=$(scripts/windows-qt.sh | tail -n1)
step "GoogleTest for MinGW"
scripts/windows-gtest.sh

step "kv7000-sensor for Linux"
cmake -S . -B build/windows-sensor -G Ninja --log-level=WARNING -DCMAKE_BUILD_TYPE=Release \
    -DKV7000_BUILD_QT=OFF -DKV7000_BUILD_TESTS=OFF
cmake --build build/windows-sensor -j2 --target kv7000-sensor
sensor_program=$root/build/windows-sensor/sensor/kv7000-sensor

# wine runs the programs here; it must not offer to install Mono or Gecko into a new prefix, nor
# add menu entries. Only the window's pictures get a display.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
[[ -x $WINE ]] || fail "wine was not found (Debian package wine64)"
source scripts/wine-prefix.sh
rm -rf "$work"
mkdir -p "$work"

# Starts the virtual sensor with its pty behind the link $1 and the options after it; waits until
# it is ready (its first line) and leaves its pid in sensor_pid.
start_sensor() {
    local link=$1
    shift
    rm -f "$link" "$link.out"
    "$sensor_program" --link "$link" "$@" >"$link.out" 2>&1 &
    sensor_pid=$!
    children+=("$sensor_pid")
    local waited=0
    until [[ -s $link.out && -L $link ]]; do
        ((waited++ < 100)) || fail "kv7000-sensor did not start: $(cat "$link.out")"
        kill -0 "$sensor_pid" 2>/dev/null || fail "kv7000-sensor ended: $(cat "$link.out")"
        sleep 0.1
    done
}
stop_sensor() {
    kill "$sensor_pid" 2>/dev/null || true
    wait "$sensor_pid" 2>/dev/null || true
}

# Runs kv7000-tool.exe ($1) under wine with the rest as its arguments and the script on stdin;
# its output goes to $work/out, its Windows line ends made Unix ones.
run_tool() {
    local exe=$1
    shift
    local status=0
    timeout 300 "$WINE" "$exe" "$@" >"$work/out" 2>&1 || status=$?
    sed -i 's/\r$//' "$work/out"
    if ((status != 0)); then
        cat "$work/out"
        fail "$(basename "$exe") $* failed"
    fi
}
expect_line() {
    grep -qE "$1" "$work/out" || {
        cat "$work/out"
        fail "no line matching '$1'"
    }
}

step "the tool for Windows"
# The build's prefix exists, its ports mapped, before the build runs anything under wine. The
# Win32 adapter's suite talks between its COM1 and COM2, the two ends of a pty pair.
socat pty,raw,echo=0,link="$work/loop-a" pty,raw,echo=0,link="$work/loop-b" &
children+=($!)
waited=0
until [[ -L $work/loop-a && -L $work/loop-b ]]; do
    ((waited++ < 100)) || fail "socat made no pty pair"
    sleep 0.1
done
kv7000_wine_prefix "$root/$build/wineprefix" COM1="$work/loop-a" COM2="$work/loop-b"
cmake --preset windows -DKV7000_WINDOWS_QT="$qt_prefix"
cmake --build --preset windows
tool_exe=$root/$build/src/app/kv7000-tool.exe

step "the suites under wine"
KV7000_LOOPBACK_PORTS=1,2 ctest --preset windows
"$WINESERVER" -k

step "end to end through COM1"
kv7000_wine_prefix "$work/e2e-prefix" COM1="$work/com1"
start_sensor "$work/com1"
run_tool "$tool_exe" --port COM1=COM1 --script - <<'SCRIPT'
print PortOpen
click comDoOnce
wait 2000
print txtValue(0)
print txtValue(1)
type txtValue(4) 300
click cmdSet(2)
wait 2000
print txtState
click cmdReadAdd
wait 2000
print txtSetID(0)
type txtSetID(1) 42
click cmdChangeID
wait 2000
print txtSetID(0)
print exchanges
SCRIPT
cat "$work/out"
expect_line '^PortOpen=true$'
expect_line '^txtValue\(0\)=[0-9]+\.[0-9]+'
expect_line '^txtValue\(1\)=[0-9]+\.[0-9]+'
expect_line '^txtState= 01 06 0A 03 01 2C 7A 5F'
expect_line '^txtSetID\(0\)=1$'
expect_line '^txtSetID\(0\)=42$'
expect_line 'answered=4 noreply=0 badcrc=0'
stop_sensor

start_sensor "$work/com1" --baud 19200
run_tool "$tool_exe" --scan --port COM1=COM1
cat "$work/out"
expect_line '^found: COM1 COM1 baud=19200 address=1'

# The sensor vanishes while the port is open: the port closes and the run ends as usual.
run_tool "$tool_exe" --port COM1=COM1 --script - <<SCRIPT &
print PortOpen
wait 3000
print PortOpen
SCRIPT
tool_pid=$!
sleep 1
stop_sensor
wait "$tool_pid" || fail "the run with a vanishing sensor failed"
cat "$work/out"
[[ $(grep -c '^PortOpen=' "$work/out") == 2 ]] || fail "the run did not print both lines"
tail -n1 "$work/out" | grep -qx 'PortOpen=false' || fail "the port stayed open"
"$WINESERVER" -k

step "installer and ZIP"
(cd "$build" && cpack -G "NSIS;ZIP" >"$work/cpack.log") || {
    cat "$work/cpack.log"
    fail "cpack failed"
}
installer=$(ls "$build"/kv7000-tool-*-win64.exe)
zip=$(ls "$build"/kv7000-tool-*-win64.zip)
ls -l "$installer" "$zip"
unzip -l "$zip"

step "the installer in a fresh prefix"
kv7000_wine_prefix "$work/install-prefix" COM1="$work/com1"
# A silent install, checked by what it left: NSIS can exit 0 having installed nothing.
"$WINE" "$installer" /S </dev/null >/dev/null 2>&1 || true
installed="$WINEPREFIX/drive_c/Program Files/KV7000 Service Tool"
for file in "$installed/bin/kv7000-tool.exe" "$installed/LICENSE.txt" "$installed/Uninstall.exe"; do
    [[ -f $file ]] || fail "the installer left no $file"
done
# The Start-menu entry, for all users or for this one, and the program it starts.
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'KV7000 Service Tool.lnk' | head -n1)
[[ -n $shortcut ]] || fail "the installer made no Start-menu entry"
menu=$(dirname "$shortcut")
grep -qa 'kv7000-tool.exe' "$shortcut" || fail "the Start-menu entry leads elsewhere"
find "$installed" -type f -printf '%P %s\n'
installed_exe="C:\\Program Files\\KV7000 Service Tool\\bin\\kv7000-tool.exe"

start_sensor "$work/com1"
run_tool "$installed_exe" --script - <<'SCRIPT'
click comDoOnce
wait 2000
print txtValue(0)
print txtValue(1)
type txtValue(4) 300
click cmdSet(2)
wait 2000
print txtState
print exchanges
SCRIPT
cat "$work/out"
expect_line '^txtValue\(0\)=[0-9]+\.[0-9]+'
expect_line '^txtState= 01 06 0A 03 01 2C 7A 5F'
expect_line 'answered=2 noreply=0'

# The window, drawn by Windows' own platform on a virtual display; the Chinese texts need a CJK
# font in the prefix, as a Chinese Windows has one. The prefix's desktop, started by the script
# run without a display, goes first: a window would open on it and never reach X.
"$WINESERVER" -k
"$WINESERVER" -w
cp /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$WINEPREFIX/drive_c/windows/Fonts/"
pictures=$root/$build/pictures
mkdir -p "$pictures"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
children+=($!)
export DISPLAY=$display
# The X window of the program's own window: titled, and neither wine's input method nor a helper.
form_window() {
    xwininfo -root -children 2>/dev/null |
        awk '/\("kv7000-tool.exe"/ && !/has no name/ && !/Default IME/ { print $1; exit }'
}
for language in zh en; do
    "$WINE" "$installed_exe" --lang "$language" >"$work/window-$language.log" 2>&1 &
    window_pid=$!
    # Shown once X knows the program's window with its title; painted, and perhaps made again by
    # Qt under another id, a moment later.
    waited=0
    until [[ -n $(form_window) ]]; do
        ((waited++ < 600)) || fail "the window ($language) did not come up"
        sleep 0.2
    done
    sleep 5
    import -window "$(form_window)" "$pictures/window-$language.png"
    "$WINESERVER" -k
    wait "$window_pid" 2>/dev/null || true
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
done
unset DISPLAY
stop_sensor
ls -l "$pictures"

"$WINE" "C:\\Program Files\\KV7000 Service Tool\\Uninstall.exe" /S </dev/null >/dev/null 2>&1 || true
# The uninstaller runs a copy of itself and returns at once.
waited=0
until [[ ! -e $installed/bin/kv7000-tool.exe && ! -e $menu ]]; do
    ((waited++ < 600)) || fail "the uninstaller left files behind"
    sleep 0.1
done
step "done"
