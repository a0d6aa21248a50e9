# What a system install holds beside the programs, and the Debian package made of it by
# `cmake --workflow --preset package` (scripts/package-check.sh checks and installs it).

if(UNIX)
    find_program(KV7000_GZIP gzip REQUIRED)
endif()

# Installs `source` gzipped as `name`.gz into `destination`, as Debian keeps manual pages and
# changelogs; -n leaves out the name and the time, so that the same file gives the same bytes.
function(kv7000_install_gzipped source name destination)
    set(copy ${PROJECT_BINARY_DIR}/gzipped/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${KV7000_GZIP} -n -9 -f ${copy}
        DEPENDS ${source}
        COMMENT "Compressing ${name}"
        VERBATIM)
    add_custom_target(kv7000_gzip_${name} ALL DEPENDS ${copy}.gz)
    install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

if(UNIX)
    foreach(program kv7000-tool kv7000-sensor)
        if(TARGET ${program})
            kv7000_install_gzipped(${PROJECT_SOURCE_DIR}/docs/man/${program}.1 ${program}.1
                                   ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
    endforeach()
endif()

if(UNIX AND NOT APPLE)
    set(debian ${PROJECT_SOURCE_DIR}/cmake/debian)
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kv7000-tool)
    # The licence in Debian's machine-readable form; it points to the system's copy of the GPL.
    install(FILES ${debian}/copyright DESTINATION ${doc_dir})
    kv7000_install_gzipped(${debian}/changelog changelog ${doc_dir})

    # The latest entry of the changelog is the package's: its version and its maintainer.
    file(STRINGS ${debian}/changelog changelog)
    list(GET changelog 0 latest_entry)
    if(NOT latest_entry MATCHES "^kv7000-tool \\(${PROJECT_VERSION}\\) ")
        message(FATAL_ERROR "cmake/debian/changelog has no entry for version ${PROJECT_VERSION} "
                            "on its first line; add one")
    endif()
    list(FILTER changelog INCLUDE REGEX "^ -- ")
    list(GET changelog 0 signature)
    string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" maintainer "${signature}")

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME kv7000-tool)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
        "service tool for KV7000 moisture sensors on a serial line")
    # No apostrophes in it: CPack reads this file as XML text and writes them as &apos;.
    set(CPACK_PACKAGE_DESCRIPTION_FILE ${debian}/description)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${maintainer})
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    # Dependencies come from the shared libraries the programs link; the window also needs Qt's
    # platform plugins, which no program links, and a font with the window's Chinese texts.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_STRIP_FILES ON)
    # Debian's modes whatever the builder's umask.
    set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    include(CPack)
endif()

# Windows: the program and the licence, made into an installer (NSIS) and a ZIP by CPack
# (`cpack --preset windows`, or cpack -G ZIP in a build with Qt's own installer). A static Qt
# (scripts/windows-qt.sh) is linked into the program whole; with a shared Qt, windeployqt (found
# next to Qt) puts every Qt library and plugin the window needs beside it.
if(WIN32 AND KV7000_BUILD_QT)
    get_target_property(qt_core_type Qt6::Core TYPE)
    if(NOT qt_core_type STREQUAL "STATIC_LIBRARY")
        find_program(KV7000_WINDEPLOYQT windeployqt HINTS "${Qt6_DIR}/../../../bin")
        if(KV7000_WINDEPLOYQT)
            install(CODE "execute_process(COMMAND \"${KV7000_WINDEPLOYQT}\" --no-translations
                          \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kv7000-tool.exe\")")
        else()
            message(STATUS "windeployqt not found: the installed folder will need Qt's DLLs")
        endif()
    endif()
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

    set(CPACK_PACKAGE_NAME kv7000-tool)
    set(CPACK_PACKAGE_VENDOR kv7000-tool)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for KV7000 moisture sensors")
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_GENERATOR NSIS ZIP)
    set(CPACK_STRIP_FILES ON)
    set(CPACK_PACKAGE_INSTALL_DIRECTORY "KV7000 Service Tool")
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "KV7000 Service Tool")
    set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    # The Start-menu entry: kv7000-tool.exe, under this name.
    set(CPACK_PACKAGE_EXECUTABLES kv7000-tool "KV7000 Service Tool")
    set(CPACK_NSIS_DISPLAY_NAME "KV7000 Service Tool")
    set(CPACK_NSIS_PACKAGE_NAME "KV7000 Service Tool ${PROJECT_VERSION}")
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\kv7000-tool.exe")
    set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/app/resources/kv7000-tool.ico)
    set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/app/resources/kv7000-tool.ico)
    # A 64-bit installer: NSIS's default 32-bit stub fails under wine64 yet exits 0 having
    # installed nothing, and a 64-bit program belongs under the 64-bit Program Files anyway.
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
    include(CPack)
endif()
