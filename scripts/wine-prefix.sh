# Sourced by the Windows test scripts: a fresh wine prefix whose COM1 to COM25 lead only where the
# test says. Wine maps COMn through HKLM\Software\Wine\Ports, read when its services start (a
# dosdevices link alone is overwritten then); by default it maps COM1 to /dev/ttyS0, which on these
# machines is the system console, so no Windows program of a test may run before the mapping is in.
# Needs WINE and WINESERVER set; leaves WINEPREFIX set to the new prefix and its server running.

# kv7000_wine_prefix DIR [COMn=PATH]...: COMn to PATH, every other port to a path that does not
# exist. Fails if wine's links do not say so afterwards.
kv7000_wine_prefix() {
    local prefix=$1
    shift
    local -A ports=()
    local entry n
    for entry in "$@"; do
        ports[${entry%%=*}]=${entry#*=}
    done
    if [[ -n ${WINEPREFIX:-} ]]; then
        "$WINESERVER" -k 2>/dev/null || true
    fi
    export WINEPREFIX=$prefix
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # wineboot and regedit open no port; the registry is written out when their server quits.
    "$WINE" wineboot.exe --init >"$prefix.log" 2>&1
    {
        printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
        for n in $(seq 1 25); do
            printf '"COM%d"="%s"\r\n' "$n" "${ports[COM$n]:-/nonexistent/kv7000/com$n}"
        done
    } >"$prefix/ports.reg"
    "$WINE" regedit.exe /S "Z:${prefix//\//\\}\\ports.reg" >>"$prefix.log" 2>&1
    "$WINESERVER" -w
    # One server for the rest of the run (a test starting just as an idle server quits would lose
    # it); its first program starts wine's services, which make the links from the registry.
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    "$WINE" cmd.exe /c exit </dev/null >/dev/null 2>&1
    for n in $(seq 1 25); do
        local wanted=${ports[COM$n]:-/nonexistent/kv7000/com$n}
        local link
        link=$(readlink "$prefix/dosdevices/com$n" || true)
        if [[ $link != "$wanted" ]]; then
            echo "wine-prefix: COM$n leads to '$link', not '$wanted'" >&2
            "$WINESERVER" -k 2>/dev/null || true
            return 1
        fi
    done
}
