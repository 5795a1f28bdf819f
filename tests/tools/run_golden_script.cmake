# Runs one golden script with the lumo3d executable and compares what it prints.
#
#   cmake -DLUMO3D=<lumo3d> -DSCRIPTS=<tests/scripts> -DNAME=<name> [-DINPUT=stdin] [-DPROGRAMS=<dir>]
#         -DACTUAL=<directory for the output of a failing run> -P run_golden_script.cmake
#
# NAME.l3d opens with the line "# exit: N", the exit status the run must have. NAME.out holds the
# exact standard output (with --color=never); NAME.err, where it exists, the exact standard error.
# With INPUT=stdin the script is given as "-" on standard input, and "<stdin>" in the error text
# stands for the file name. With the environment variable LUMO3D_REWRITE_GOLDEN=1 the run
# rewrites NAME.out (and an existing NAME.err) instead of comparing; review the diff before
# keeping it. With PROGRAMS the run passes --path PROGRAMS, so that LUMO3D is LUMO3D.COM from
# there on the machine's x86 processor: it must print exactly the same, but for what a machine
# fault says after "machine fault:". LUMO3D.COM stops where its own stack ends, the native
# resident where the script's stack does, and each machine puts that in its own words; that
# the script stopped, and at which line, must agree.
#
# The script runs in a copy of the scripts folder under ACTUAL, so the files it reads by a
# relative name are there and the files it writes (pictures) stay out of the source tree.

set(script "${SCRIPTS}/${NAME}.l3d")
file(STRINGS "${script}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^# exit: ([0-9]+)$")
    message(FATAL_ERROR "${script} does not open with \"# exit: N\"")
endif()
set(expected_exit "${CMAKE_MATCH_1}")

set(program_folder "")
if(DEFINED PROGRAMS)
    set(program_folder --path "${PROGRAMS}")
endif()

set(work "${ACTUAL}/work/${NAME}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
file(GLOB script_files "${SCRIPTS}/*")
file(COPY ${script_files} DESTINATION "${work}")

if(INPUT STREQUAL "stdin")
    execute_process(COMMAND "${LUMO3D}" run --color=never ${program_folder} -
                    INPUT_FILE "${script}" WORKING_DIRECTORY "${work}"
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit_status)
    string(REPLACE "<stdin>" "${NAME}.l3d" err "${err}")
else()
    execute_process(COMMAND "${LUMO3D}" run --color=never ${program_folder} "${NAME}.l3d"
                    WORKING_DIRECTORY "${work}"
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit_status)
endif()

if("$ENV{LUMO3D_REWRITE_GOLDEN}" STREQUAL "1" AND NOT DEFINED PROGRAMS)
    file(WRITE "${SCRIPTS}/${NAME}.out" "${out}")
    if(EXISTS "${SCRIPTS}/${NAME}.err")
        file(WRITE "${SCRIPTS}/${NAME}.err" "${err}")
    endif()
    message(STATUS "rewrote the expected output of ${NAME}")
    return()
endif()

set(problems "")
if(NOT exit_status STREQUAL expected_exit)
    string(APPEND problems "exit status ${exit_status}, expected ${expected_exit}\n")
endif()

file(MAKE_DIRECTORY "${ACTUAL}")
find_program(DIFF diff)
foreach(stream out err)
    set(expected_file "${SCRIPTS}/${NAME}.${stream}")
    if(NOT EXISTS "${expected_file}")
        continue()
    endif()
    file(READ "${expected_file}" expected)
    set(actual "${${stream}}")
    if(DEFINED PROGRAMS)
        string(REGEX REPLACE "(: machine fault: )[^\n]*" "\\1..." expected "${expected}")
        string(REGEX REPLACE "(: machine fault: )[^\n]*" "\\1..." actual "${actual}")
    endif()
    if(NOT expected STREQUAL actual)
        set(actual_file "${ACTUAL}/${NAME}.${stream}")
        file(WRITE "${actual_file}" "${${stream}}")
        string(APPEND problems "${NAME}.${stream} differs; the run wrote ${actual_file}\n")
        if(DIFF)
            execute_process(COMMAND "${DIFF}" -u "${expected_file}" "${actual_file}" OUTPUT_VARIABLE difference)
            string(APPEND problems "${difference}")
        endif()
    endif()
endforeach()
if(NOT EXISTS "${SCRIPTS}/${NAME}.err" AND NOT err STREQUAL "")
    string(APPEND problems "unexpected standard error:\n${err}")
endif()

if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${problems}")
endif()
