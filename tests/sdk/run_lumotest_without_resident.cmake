# LUMOTEST on a machine where LUMO3D is not resident: it says so and exits with 2, calling
# nothing.
#
#   cmake -DLUMO3D=<lumo3d> -DFOLDER=<folder of LUMOTEST.COM> -DWORK=<dir> -P run_lumotest_without_resident.cmake

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/alone.l3d" "dos LUMOTEST\n")
execute_process(COMMAND "${LUMO3D}" run --color=never --path "${FOLDER}" "${WORK}/alone.l3d"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit TIMEOUT 60)
string(REPLACE "\r" "" out "${out}")
if(NOT err STREQUAL "" OR NOT out MATCHES "LUMO3D is not resident: install it first \\(LUMO3D\\)\nexit 2\n$")
    message(FATAL_ERROR "LUMOTEST without LUMO3D:\n${out}${err}")
endif()
