# A hostile program run by "lumo3d dos" and by a script's "dos" line under "lumo3d run" must end
# with exit status 1 and one line on standard error that names a machine fault: never a signal,
# an uncaught exception or a hang.
#
#   cmake -DLUMO3D=<lumo3d> -DPROGRAMS=<folder of NAME.COM> -DNAME=<program> -DFAULT=<regex>
#         [-DOPTIONS=<more options for both commands>] -DWORK=<scratch folder> -P hostile_program.cmake
#
# FAULT is what the message must say after "machine fault: ".

separate_arguments(options UNIX_COMMAND "${OPTIONS}")
file(MAKE_DIRECTORY "${WORK}")
set(script "${WORK}/${NAME}.l3d")
file(WRITE "${script}" "dos ${NAME}\n")

execute_process(COMMAND "${LUMO3D}" dos ${options} --path "${PROGRAMS}" ${NAME}
                OUTPUT_VARIABLE dos_out ERROR_VARIABLE dos_err RESULT_VARIABLE dos_exit TIMEOUT 60)
execute_process(COMMAND "${LUMO3D}" run ${options} --path "${PROGRAMS}" "${NAME}.l3d" WORKING_DIRECTORY "${WORK}"
                OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err RESULT_VARIABLE run_exit TIMEOUT 60)

set(problems "")
foreach(run dos run)
    if(run STREQUAL "dos")
        set(prefix "lumo3d dos: ")
    else()
        set(prefix "${NAME}.l3d:1: ")
    endif()
    if(NOT "${${run}_exit}" STREQUAL "1")
        string(APPEND problems "lumo3d ${run}: exit status ${${run}_exit}, expected 1\n")
    endif()
    if(NOT "${${run}_err}" MATCHES "^${prefix}machine fault: ${FAULT}[^\n]*\n$")
        string(APPEND problems "lumo3d ${run}: standard error is not one line \"${prefix}machine fault: ${FAULT}...\":\n"
                               "${${run}_err}\n")
    endif()
endforeach()
if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${NAME}: ${problems}")
endif()
