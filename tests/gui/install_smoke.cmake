# Installs the build into PREFIX and checks that the installed programs start and answer
# --version and --help, that their manual pages are installed, and that the desktop entry and the
# icon are where desktops look.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(programs kv7000-tool)
if(NOT WIN32)
    list(APPEND programs kv7000-sensor)
endif()
foreach(program IN LISTS programs)
    set(path "${PREFIX}/${BINDIR}/${program}${CMAKE_EXECUTABLE_SUFFIX}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${program} is not installed in ${PREFIX}/${BINDIR}")
    endif()
    execute_process(COMMAND "${path}" --version RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    set(version_text "^${program} ${VERSION}\r?\nLicence: GPL-3.0-or-later\r?\n$")
    if(NOT result EQUAL 0 OR NOT out MATCHES "${version_text}")
        message(FATAL_ERROR "${program} --version gave ${result}: ${out}${err}")
    endif()
    execute_process(COMMAND "${path}" --help RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT result EQUAL 0 OR NOT out MATCHES "Usage:")
        message(FATAL_ERROR "${program} --help gave ${result}: ${out}${err}")
    endif()
    if(UNIX AND NOT EXISTS "${PREFIX}/${MANDIR}/man1/${program}.1.gz")
        message(FATAL_ERROR "the manual page of ${program} is not installed in ${MANDIR}/man1")
    endif()
endforeach()

# Elsewhere than on Windows, a run with a window is handed to the window program in libexec: the
# installed kv7000-tool must find it (without a display it says so, from the window program).
if(UNIX AND NOT APPLE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                            --unset=QT_QPA_PLATFORM "${PREFIX}/${BINDIR}/kv7000-tool"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 1 OR NOT err MATCHES "^No display to open the window on")
        message(FATAL_ERROR "kv7000-tool did not start its window program: ${result}: ${err}")
    endif()
endif()

if(UNIX AND NOT APPLE)
    foreach(file applications/kv7000-tool.desktop icons/hicolor/48x48/apps/kv7000-tool.png
                 icons/hicolor/256x256/apps/kv7000-tool.png)
        if(NOT EXISTS "${PREFIX}/${DATADIR}/${file}")
            message(FATAL_ERROR "${DATADIR}/${file} is not installed")
        endif()
    endforeach()
endif()
