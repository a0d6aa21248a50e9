# Cross-build for 64-bit Windows with Debian's MinGW-w64 compilers, and run what was built under
# wine. The posix thread model gives std::thread and std::mutex; the runtime is linked statically
# so the programs start without any MinGW DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kv7000_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kv7000_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kv7000_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${kv7000_mingw_triple}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# GoogleTest built with these same compilers; scripts/windows-core-tests.sh installs it here.
cmake_path(SET kv7000_gtest_default NORMALIZE
    "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-gtest/install")
set(KV7000_MINGW_GTEST_ROOT "${kv7000_gtest_default}"
    CACHE PATH "Where GoogleTest built for MinGW-w64 is installed")

# Qt for Windows, built by scripts/windows-qt.sh into a cache folder outside the clone.
if(DEFINED ENV{KV7000_CACHE_DIR})
    set(kv7000_cache_default "$ENV{KV7000_CACHE_DIR}")
else()
    set(kv7000_cache_default /var/cache/kv7000)
endif()
set(KV7000_WINDOWS_QT "${kv7000_cache_default}/qt-6.4.2-mingw-static"
    CACHE PATH "Where Qt for Windows is installed (scripts/windows-qt.sh prints it)")

# Headers, libraries and packages come from the MinGW sysroot, that GoogleTest and that Qt only;
# the build tools are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${kv7000_mingw_triple} "${KV7000_MINGW_GTEST_ROOT}"
    "${KV7000_WINDOWS_QT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 package puts its loader in /usr/lib/wine and nothing on the PATH; the wine
# package adds the wrapper.
find_program(KV7000_WINE NAMES wine64 wine HINTS /usr/lib/wine
    DOC "wine, to run the Windows programs of the build on this machine")
if(KV7000_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${KV7000_WINE}")
endif()
