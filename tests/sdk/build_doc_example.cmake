# docs/pc98-programming.md as a user follows it: the program it shows whole is the kit's
# triangle.c; its build commands (the ```sh kit-build block), run as they stand against the kit
# that cmake --install puts in share/lumo3d/sdk, build TRIANGLE.COM and print nothing (no
# warning of the compiler or the linker); its run command (```sh kit-run) writes the frame
# TRIANGLE draws, which must be the golden picture.
#
#   cmake -DSOURCE=<lumo3d's sources> -DBUILD=<this build> -DWORK=<folder> -DGOLDEN=<png>
#         -P build_doc_example.cmake

set(doc "${SOURCE}/docs/pc98-programming.md")
file(READ "${doc}" text)

# The text of the fenced block whose info string is `info`.
function(fenced_block info out)
    if(NOT text MATCHES "\n```${info}\n([^`]*)```")
        message(FATAL_ERROR "${doc} has no ```${info} block")
    endif()
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(run_block info folder)
    fenced_block("sh ${info}" block)
    file(WRITE "${WORK}/${info}.sh" "${block}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "KIT=${kit}" "PATH=${prefix}/bin:$ENV{PATH}" sh -e
                            "${WORK}/${info}.sh"
                    WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(output "${out}" PARENT_SCOPE)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the doc's ${info} commands failed (${status}):\n${block}\n${out}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(prefix "${WORK}/prefix")
set(kit "${prefix}/share/lumo3d/sdk")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

fenced_block("c triangle.c" shown)
file(READ "${kit}/examples/triangle.c" installed)
if(NOT shown STREQUAL installed)
    message(FATAL_ERROR "the program ${doc} shows is not the kit's examples/triangle.c: show it whole, as it is")
endif()

set(folder "${WORK}/mine")
file(MAKE_DIRECTORY "${folder}")
run_block(kit-build "${folder}")
if(NOT output STREQUAL "")
    message(FATAL_ERROR "the doc's build commands printed (a warning is a fault):\n${output}")
endif()
if(NOT EXISTS "${folder}/TRIANGLE.COM")
    message(FATAL_ERROR "the doc's build commands made no TRIANGLE.COM")
endif()

run_block(kit-run "${folder}")
if(NOT output MATCHES "exit 0\nexit 0\n$")
    message(FATAL_ERROR "the doc's run command:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${folder}/triangle.png" "${GOLDEN}" RESULT_VARIABLE different)
if(NOT different EQUAL 0)
    message(FATAL_ERROR "the frame TRIANGLE drew, ${folder}/triangle.png, differs from ${GOLDEN}")
endif()
