# TRIANGLE.COM, the first program of docs/pc98-programming.md, on our machine: installed LUMO3D,
# then the program, with a key typed ahead for the key it waits for, whose frame buffer must be
# the golden picture.
#
#   cmake -DLUMO3D=<lumo3d> -DFOLDER=<folder of TRIANGLE.COM> -DWORK=<dir> -DGOLDEN=<png> -P run_triangle.cmake

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/triangle.l3d" "dos LUMO3D\nkey \\r\ndos TRIANGLE\npng frame ${WORK}/triangle_frame.png\n")
execute_process(COMMAND "${LUMO3D}" run --color=never --path "${FOLDER}" "${WORK}/triangle.l3d"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE exit TIMEOUT 60)
if(NOT exit EQUAL 0 OR NOT err STREQUAL "" OR NOT out MATCHES "exit 0\nexit 0\n$")
    message(FATAL_ERROR "TRIANGLE on the machine: exit ${exit}\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/triangle_frame.png" "${GOLDEN}"
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
    message(FATAL_ERROR "TRIANGLE's frame ${WORK}/triangle_frame.png differs from ${GOLDEN}")
endif()
