#!/usr/bin/env bash
# Builds GoogleTest for MinGW-w64 from Debian's googletest sources into build/windows-gtest/install,
# where the MinGW toolchain file looks for it; reused once there. Used by the Windows test scripts.
set -euo pipefail
cd "$(dirname "$0")/.."

toolchain=$PWD/cmake/toolchains/mingw-w64-x86_64.cmake
gtest_build=build/windows-gtest/build
gtest_install=$PWD/build/windows-gtest/install
if [[ ! -f $gtest_install/lib/cmake/GTest/GTestConfig.cmake ]]; then
    echo "-- Building GoogleTest for MinGW-w64 into $gtest_install"
    cmake -S /usr/src/googletest -B "$gtest_build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
        -DCMAKE_INSTALL_PREFIX="$gtest_install"
    cmake --build "$gtest_build" -j2
    cmake --install "$gtest_build" >/dev/null
fi
