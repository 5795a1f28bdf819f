# lumo3d.hdm: a 2HD floppy image for the PC-9801 (77 cylinders, 2 heads, 8 sectors of 1024
# bytes, media byte FEh) holding the files given, each under its own name.
#
#   cmake -DMFORMAT=<mformat> -DMCOPY=<mcopy> -DIMAGE=<lumo3d.hdm> -DFILES=<file|file|...>
#         -P make_disk.cmake

string(REPLACE "|" ";" FILES "${FILES}")
set(ENV{MTOOLS_SKIP_CHECK} 1)
file(REMOVE "${IMAGE}.part")
# A fixed volume serial number, so that the same files give the same image.
execute_process(COMMAND "${MFORMAT}" -C -i "${IMAGE}.part" -t 77 -h 2 -s 8 -S 3 -c 1 -r 6 -m 0xfe -N 4C334430 ::
                RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "mformat failed: ${error}")
endif()
foreach(file ${FILES})
    get_filename_component(name "${file}" NAME)
    execute_process(COMMAND "${MCOPY}" -m -i "${IMAGE}.part" "${file}" "::${name}" RESULT_VARIABLE status
                    ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        file(REMOVE "${IMAGE}.part")
        message(FATAL_ERROR "mcopy ${file} failed: ${error}")
    endif()
endforeach()
file(RENAME "${IMAGE}.part" "${IMAGE}")
