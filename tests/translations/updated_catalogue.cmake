# Runs lupdate over the sources into a copy of the catalogue and checks the copy as the catalogue
# is checked. Variables: LUPDATE, SOURCES (a list file), OPTIONS, CATALOGUE, COPY, CHECK.
get_filename_component(folder ${COPY} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${CATALOGUE} ${COPY})
execute_process(COMMAND ${LUPDATE} @${SOURCES} ${OPTIONS} -ts ${COPY}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed:\n${output}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env KV7000_CATALOGUE=${COPY} ${CHECK} --gtest_filter=Catalogue.*
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The sources hold texts that translations/kv7000_en.ts lacks or no longer "
                        "holds; run the update_translations target and translate them:\n${output}")
endif()
