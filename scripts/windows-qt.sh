#!/usr/bin/env bash
# Builds the Qt the Windows program is made with: a static qtbase for 64-bit Windows (MinGW-w64),
# from Debian's own sources of the Qt this machine has, and QCustomPlot compiled against it.
#
# It goes into a cache folder outside the clone, keyed by the Qt version:
#   ${KV7000_CACHE_DIR:-/var/cache/kv7000}/qt-<version>-mingw-static
# A finished build is reused; a missing or unfinished one (no stamp, or a stamp from other options)
# is built again from scratch, which takes about half an hour on two cores. The last line of the
# output is the folder, for -DKV7000_WINDOWS_QT=... As root, installs the Debian packages it needs
# and adds a deb-src entry for the Debian archive the machine already uses.
#
#   scripts/windows-qt.sh [--fetch]
#
# --fetch does only what needs apt (packages, sources) and stops before the build, so that the
# build can go on in the background while other steps install packages.
set -euo pipefail
cd "$(dirname "$0")/.."
toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
started=$SECONDS
fetch_only=false
[[ ${1:-} == --fetch ]] && fetch_only=true

note() { echo "windows-qt: $*" >&2; }

packages=(cmake ninja-build perl dpkg-dev g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
if ((${#missing[@]} > 0)); then
    if ((EUID != 0)); then
        note "missing Debian packages: ${missing[*]}"
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The host's Qt runs moc, rcc and uic for the Windows build, so the Windows Qt must be the very same
# version: its sources are Debian's source package of the host's qtbase.
debian_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
qt_version=${debian_version%%[+-]*}
cache_dir=${KV7000_CACHE_DIR:-/var/cache/kv7000}
prefix=$cache_dir/qt-$qt_version-mingw-static
work=$cache_dir/qt-$qt_version-mingw-static.work
stamp=$prefix/kv7000-built

# What the tool needs and nothing more: Core, Gui, Widgets, Network (for the network transports),
# Test (the suites), PrintSupport (QCustomPlot includes it for its PDF export), the windows platform
# plugin and the offscreen one the tests run under. Every third-party library is Qt's own copy, so
# nothing depends on what the MinGW sysroot happens to hold.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_thread=ON
    -DFEATURE_gui=ON
    -DFEATURE_widgets=ON
    -DFEATURE_network=ON
    -DFEATURE_testlib=ON
    -DFEATURE_printsupport=ON
    -DFEATURE_sql=OFF
    # Nothing of the tool uses TLS, DNS records, local sockets, a disk cache or touch servers.
    -DFEATURE_ssl=OFF
    -DFEATURE_schannel=OFF
    -DFEATURE_dnslookup=OFF
    -DFEATURE_localserver=OFF
    -DFEATURE_networkdiskcache=OFF
    -DFEATURE_tuiotouch=OFF
    -DFEATURE_http=OFF
    -DFEATURE_socks5=OFF
    -DFEATURE_udpsocket=OFF
    -DFEATURE_gssapi=OFF
    -DFEATURE_sspi=OFF
    -DFEATURE_networklistmanager=OFF
    # Widgets and documents the tool never shows, and image formats it never reads. Each is a few
    # of Qt's heaviest files; together about a sixth of Qt's build.
    -DFEATURE_graphicsview=OFF
    -DFEATURE_graphicseffect=OFF
    -DFEATURE_mdiarea=OFF
    -DFEATURE_dockwidget=OFF
    -DFEATURE_calendarwidget=OFF
    -DFEATURE_datetimeedit=OFF
    -DFEATURE_wizard=OFF
    -DFEATURE_colordialog=OFF
    -DFEATURE_fontdialog=OFF
    -DFEATURE_fontcombobox=OFF
    -DFEATURE_errormessage=OFF
    -DFEATURE_progressdialog=OFF
    -DFEATURE_splashscreen=OFF
    -DFEATURE_commandlinkbutton=OFF
    -DFEATURE_keysequenceedit=OFF
    -DFEATURE_lcdnumber=OFF
    -DFEATURE_dial=OFF
    -DFEATURE_toolbox=OFF
    -DFEATURE_columnview=OFF
    -DFEATURE_undoview=OFF
    -DFEATURE_undocommand=OFF
    -DFEATURE_datawidgetmapper=OFF
    -DFEATURE_syntaxhighlighter=OFF
    -DFEATURE_textbrowser=OFF
    -DFEATURE_systemtrayicon=OFF
    -DFEATURE_sessionmanager=OFF
    -DFEATURE_textodfwriter=OFF
    -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF
    -DFEATURE_movie=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_openssl=OFF
    # Debian's tarball leaves out the Wacom tablet header (wintab.h) this needs.
    -DFEATURE_tabletevent=OFF
    # Stays on: without it Qt 6.4.2 fails to link its DirectWrite font database. Direct2D 1.1 is
    # only for the Direct2D platform plugin, a second windows plugin the tool does not use.
    -DFEATURE_direct2d=ON
    -DFEATURE_direct2d1_1=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_doubleconversion=OFF
)
signature="qtbase $debian_version; qcustomplot; dynamicgl guard; no hb-subset; ${qt_options[*]}"

if [[ -f $stamp && $(<"$stamp") == "$signature" ]]; then
    note "reusing $prefix"
    echo "$prefix"
    exit 0
fi
fetched=$work/kv7000-fetched

# The sources of the same Debian versions, once fetched, are kept until the build is done.
sources="qt6-base $debian_version; qcustomplot"
if [[ ! -f $fetched || $(<"$fetched") != "$sources" ]]; then
    # apt-get source needs a deb-src entry. The one added mirrors the Debian archive entries the
    # machine has, in whichever of apt's two formats they are written.
    if ! apt-cache showsrc qt6-base 2>/dev/null | grep -q '^Package:'; then
        if ((EUID != 0)); then
            note "apt has no deb-src entry; run as root to add one"
            exit 1
        fi
        added=/etc/apt/sources.list.d/kv7000-deb-src
        shopt -s nullglob
        for list in /etc/apt/sources.list.d/*.sources; do
            [[ $list != "$added.sources" ]] || continue
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /Types:[^\n]*deb/ && /URIs:[^\n]*debian\.org\/debian/ {
                     sub(/Types:[^\n]*/, "Types: deb-src")
                     print
                 }' "$list"
        done >"$added.sources.new"
        grep -hE '^deb [^#]*debian\.org/debian' /etc/apt/sources.list \
            /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed 's/^deb /deb-src /' >"$added.list.new" || true
        mv "$added.sources.new" "$added.sources"
        mv "$added.list.new" "$added.list"
        shopt -u nullglob
        apt-get update -qq
    fi
    rm -rf "$prefix" "$work"
    mkdir -p "$work"
    (cd "$work" && apt-get source -qq "qt6-base=$debian_version" qcustomplot >/dev/null 2>&1) || {
        note "apt-get source qt6-base=$debian_version qcustomplot failed"
        exit 1
    }
    echo "$sources" >"$fetched"
fi
if $fetch_only; then
    note "sources in $work"
    exit 0
fi
qt_source=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)
qcp_source=$(find "$work" -maxdepth 1 -type d -name 'qcustomplot-*' | head -n1)

# An interrupted build of the same sources and options resumes where it stopped; anything else
# is configured again.
configured=$work/kv7000-configured
if [[ -f $configured && $(<"$configured") == "$signature" ]]; then
    note "resuming the build in $work"
else
    note "building Qt $qt_version for Windows into $prefix (about 30 minutes on two cores)"
    rm -rf "$prefix" "$work/qt-build"
    # With OpenGL off, Qt 6.4.2 still marks dynamic OpenGL as on for Windows, and the windows
    # platform plugin then asks a context class that was never built whether it is software GL.
    # Without OpenGL the answer is no.
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
        "$qt_source/src/plugins/platforms/windows/qwindowswindow.cpp"
    # HarfBuzz's font subsetter is never called by Qt (it subsets fonts for PDF itself), and its
    # files are among the slowest of the whole build.
    sed -i '/src\/hb-subset/d' "$qt_source/src/3rdparty/harfbuzz-ng/CMakeLists.txt"
    cmake -S "$qt_source" -B "$work/qt-build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}"
    echo "$signature" >"$configured"
fi
cmake --build "$work/qt-build" -j2
cmake --install "$work/qt-build" >/dev/null
note "Qt built in $(((SECONDS - started) / 60)) min"

# QCustomPlot as a static library with the same CMake package and target name as Debian's
# libqcustomplot-dev, so the tool finds it the same way on both systems.
mkdir -p "$work/qcustomplot"
cat >"$work/qcustomplot/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(QCustomPlotQt6 LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Widgets PrintSupport)
set(CMAKE_AUTOMOC ON)
add_library(QCustomPlotQt6 STATIC "$qcp_source/qcustomplot.cpp" "$qcp_source/qcustomplot.h")
target_link_libraries(QCustomPlotQt6 PUBLIC Qt6::Widgets Qt6::PrintSupport)
target_include_directories(QCustomPlotQt6 INTERFACE \$<INSTALL_INTERFACE:include>)
install(TARGETS QCustomPlotQt6 EXPORT QCustomPlotQt6Targets ARCHIVE DESTINATION lib)
install(FILES "$qcp_source/qcustomplot.h" DESTINATION include)
install(EXPORT QCustomPlotQt6Targets NAMESPACE QCustomPlotQt6:: DESTINATION lib/cmake/QCustomPlotQt6)
file(WRITE "\${CMAKE_BINARY_DIR}/QCustomPlotQt6Config.cmake"
    "include(CMakeFindDependencyMacro)\nfind_dependency(Qt6 COMPONENTS Widgets PrintSupport)\n"
    "include(\"\\\${CMAKE_CURRENT_LIST_DIR}/QCustomPlotQt6Targets.cmake\")\n")
install(FILES "\${CMAKE_BINARY_DIR}/QCustomPlotQt6Config.cmake" DESTINATION lib/cmake/QCustomPlotQt6)
EOF
cmake -S "$work/qcustomplot" -B "$work/qcustomplot-build" -G Ninja --log-level=WARNING \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DKV7000_WINDOWS_QT="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build "$work/qcustomplot-build" -j2
cmake --install "$work/qcustomplot-build" >/dev/null

rm -rf "$work"
echo "$signature" >"$stamp"
note "done in $(((SECONDS - started) / 60)) min, $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
