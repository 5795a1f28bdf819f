# TRIANGLE.COM, the first program of docs/pc98-programming.md, on our machine: installed LUMO3D,
# then the program, with a key typed ahead for the key it waits for, whose frame buffer must be
# the golden picture.
#
#   cmake -DLUMO3D=<lumo3d> -DFOLDER=<folder of TRIANGLE.COM> [-DRESIDENT=<LUMO3D.COM>] -DWORK=<dir>
#         -DGOLDEN=<png> -P run_triangle.cmake
# With RESIDENT, LUMO3D is that LUMO3D.COM, beside TRIANGLE.COM in a folder of their own.

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
if(RESIDENT)
    file(COPY "${FOLDER}/TRIANGLE.COM" "${RESIDENT}" DESTINATION "${WORK}/programs")
    set(FOLDER "${WORK}/programs")
endif()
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
