# "lumo3d dos --path PROGRAMS LUMO3D ARGS" (LUMO3D.COM on the machine's x86 processor) must
# print exactly the bytes of "lumo3d dos ARGS" (the native resident) and exit the same way.
#
#   cmake -DLUMO3D=<lumo3d> -DPROGRAMS=<folder of LUMO3D.COM> [-DARGS=<arguments>] -P compare_dos_runs.cmake

separate_arguments(arguments UNIX_COMMAND "${ARGS}")
execute_process(COMMAND "${LUMO3D}" dos --raw ${arguments}
                OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err RESULT_VARIABLE native_exit)
execute_process(COMMAND "${LUMO3D}" dos --raw --path "${PROGRAMS}" LUMO3D ${arguments}
                OUTPUT_VARIABLE program_out ERROR_VARIABLE program_err RESULT_VARIABLE program_exit)

set(problems "")
if(NOT program_exit STREQUAL native_exit)
    string(APPEND problems "exit status ${program_exit} with LUMO3D.COM, ${native_exit} with the native resident\n")
endif()
if(NOT program_out STREQUAL native_out)
    string(APPEND problems "the console bytes differ:\n--- native resident\n${native_out}\n--- LUMO3D.COM\n${program_out}\n")
endif()
if(NOT program_err STREQUAL "" OR NOT native_err STREQUAL "")
    string(APPEND problems "unexpected standard error:\n${native_err}${program_err}")
endif()
if(native_out STREQUAL "")
    string(APPEND problems "nothing was printed\n")
endif()
if(NOT problems STREQUAL "")
    message(FATAL_ERROR "lumo3d dos ${ARGS}: ${problems}")
endif()
