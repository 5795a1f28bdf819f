# LUMOTEST on our machine: "dos LUMO3D" then "dos LUMOTEST" twice in a script (the second run
# finds the service as the first left it), with the programs of FOLDER (LUMO3D.COM there, or
# the native resident where FOLDER holds only LUMOTEST.COM).
#
#   cmake -DLUMO3D=<lumo3d> -DFOLDER=<dir> -DSCRIPT=<dir for the script> [-DALLOWED_SKIPS=<regexes>]
#         -P run_lumotest_on_machine.cmake

file(MAKE_DIRECTORY "${SCRIPT}")
file(WRITE "${SCRIPT}/lumotest.l3d" "dos LUMO3D\ndos LUMOTEST\ndos LUMOTEST\n")
execute_process(COMMAND "${LUMO3D}" run --color=never --path "${FOLDER}" "${SCRIPT}/lumotest.l3d"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit TIMEOUT 120)
if(NOT err STREQUAL "")
    message(FATAL_ERROR "LUMOTEST on the machine (${FOLDER}): standard error:\n${err}\n${out}")
endif()
# The script prints the programs' output and "exit N" after each; LUMOTEST's runs are the last.
string(FIND "${out}" "LUMOTEST:" start)
if(start EQUAL -1)
    message(FATAL_ERROR "LUMOTEST on the machine (${FOLDER}) printed nothing of its own:\n${out}")
endif()
string(SUBSTRING "${out}" ${start} -1 run)
if(NOT run MATCHES "\nexit ([0-9]+)\n?$")
    message(FATAL_ERROR "LUMOTEST on the machine (${FOLDER}) did not end:\n${run}")
endif()
set(EXIT ${CMAKE_MATCH_1})
if(NOT run MATCHES " passed, 0 failed\nexit 0\nLUMOTEST:")
    message(FATAL_ERROR "LUMOTEST's first run on the machine (${FOLDER}) did not pass:\n${run}")
endif()
string(REGEX REPLACE "\nexit [0-9]+\n?$" "\n" OUTPUT "${run}")
set(WHERE "on the machine (${FOLDER})")
include(${CMAKE_CURRENT_LIST_DIR}/check_lumotest_output.cmake)
