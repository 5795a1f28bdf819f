# Prints the size of LUMO3D.COM and of what stays resident, from the symbols of the linker
# script in the linked program.
#
#   cmake -DNM=<nm> -DELF=<lumo3d.elf> -DCOM=<LUMO3D.COM> -P report_image.cmake

execute_process(COMMAND "${NM}" "${ELF}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
foreach(name image_paragraphs data_paragraph code_bytes data_bytes bss_bytes stack_floor stack_top)
    if(NOT symbols MATCHES "([0-9a-f]+) [aAtTdDbB] lumo3d_${name}\n")
        message(FATAL_ERROR "${ELF} has no symbol lumo3d_${name}")
    endif()
    math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
file(SIZE "${COM}" file_bytes)
math(EXPR stack_bytes "${stack_top} - ${stack_floor}")
math(EXPR resident_bytes "${image_paragraphs} * 16")
message(STATUS "LUMO3D.COM: ${file_bytes} bytes; resident ${image_paragraphs} paragraphs (${resident_bytes} bytes): "
               "PSP 256, code ${code_bytes}, data ${data_bytes}, uninitialised ${bss_bytes}, stack ${stack_bytes}")
