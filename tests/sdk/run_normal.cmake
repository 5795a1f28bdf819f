# NORMAL.COM, the assembly example of docs/pc98-programming.md, on our machine with LUMO3D
# installed: it prints the normalised (3, 4, 0).
#
#   cmake -DLUMO3D=<lumo3d> -DFOLDER=<folder of NORMAL.COM> -DWORK=<dir> -P run_normal.cmake

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/normal.l3d" "dos LUMO3D\ndos NORMAL\n")
execute_process(COMMAND "${LUMO3D}" run --color=never --path "${FOLDER}" "${WORK}/normal.l3d"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit TIMEOUT 60)
string(REPLACE "\r" "" out "${out}")
if(NOT exit EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "exit 0\n 614 819 0\nexit 0\n$")
    message(FATAL_ERROR "NORMAL on the machine: exit ${exit}\n${out}${err}")
endif()
