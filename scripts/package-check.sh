#!/usr/bin/env bash
# Builds the Debian package from the release build, checks it with lintian, installs it and runs
# the installed programs. Fresh Debian 12, as root, after scripts/setup-debian.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "package-check: $*" >&2
    exit 1
}

# lintian checks the package; CPack finds its dependencies with dpkg-dev's dpkg-shlibdeps and
# tells the programs from the other files with file.
tools=(lintian dpkg-dev file)
missing=()
for tool in "${tools[@]}"; do
    if ! dpkg-query -W -f='${Status}\n' "$tool" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$tool")
    fi
done
if ((${#missing[@]} > 0)); then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

echo "== build"
rm -f build/release/kv7000-tool_*.deb
cmake --workflow --preset release
cpack --preset release
debs=(build/release/kv7000-tool_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one package in build/release"
deb=$(realpath "${debs[0]}")
version=$(dpkg-deb --field "$deb" Version)

echo "== contents of $(basename "$deb")"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
for file in bin/kv7000-tool bin/kv7000-sensor libexec/kv7000-tool/kv7000-window \
    share/applications/kv7000-tool.desktop \
    share/icons/hicolor/48x48/apps/kv7000-tool.png \
    share/icons/hicolor/256x256/apps/kv7000-tool.png \
    share/man/man1/kv7000-tool.1.gz share/man/man1/kv7000-sensor.1.gz \
    share/doc/kv7000-tool/copyright share/doc/kv7000-tool/changelog.gz; do
    grep -q " \./usr/$file\$" <<<"$contents" || fail "the package lacks /usr/$file"
done

echo "== lintian"
lintian --display-info --pedantic --fail-on error "$deb" || fail "lintian reports errors"

echo "== install"
apt-get install -y --reinstall "$deb"
[[ $(dpkg-query -W -f='${Version}' kv7000-tool) == "$version" ]] ||
    fail "the installed version is not $version"

echo "== installed programs"
expect_version() {
    local program=$1 output
    output=$(timeout 30 "/usr/bin/$program" --version) || fail "$program --version failed"
    [[ $output == "$program $version"$'\n'"Licence: GPL-3.0-or-later" ]] ||
        fail "$program --version printed: $output"
    echo "$output"
}
expect_version kv7000-tool
expect_version kv7000-sensor

# With no serial device the list is empty; what matters is that the port scan works.
timeout 30 /usr/bin/kv7000-tool --list-ports || fail "kv7000-tool --list-ports failed"

script=$(mktemp)
trap 'rm -f "$script"' EXIT
printf 'click comDoOnce\nwait 300\nprint txtValue(0)\n' >"$script"
output=$(timeout 30 /usr/bin/kv7000-tool --virtual-sensor --script "$script") ||
    fail "the script against the virtual sensor failed: $output"
echo "$output"
[[ $output =~ ^txtValue\(0\)=-?[0-9]+\.[0-9]+$ ]] || fail "the script read no moisture"

echo "package-check: $(basename "$deb") passes"
