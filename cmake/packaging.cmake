# What a system install holds beside the programs.

if(UNIX)
    find_program(KV7000_GZIP gzip REQUIRED)
endif()

# Installs `source` gzipped as `name`.gz into `destination`, as Debian keeps manual pages; -n
# leaves out the name and the time, so that the same file gives the same bytes.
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
