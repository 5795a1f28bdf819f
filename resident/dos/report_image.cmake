# Reads the layout of the linked LUMO3D.COM from its symbols, prints the size of the file and of
# what stays resident, and writes the layout as a header for the host side (the tests that run
# LUMO3D.COM next to the native resident find its record and routines with it).
#
#   cmake -DNM=<nm> -DELF=<lumo3d.elf> -DCOM=<LUMO3D.COM> -DLAYOUT=<header> -DFOLDER=<its folder>
#         -P report_image.cmake

execute_process(COMMAND "${NM}" "${ELF}" OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
set(routines service_entry draw_object_entry draw_object_outlines_entry fill_flat_polygon_entry
             draw_plane_polygon_outline_entry)
foreach(name image_paragraphs data_paragraph code_bytes data_bytes bss_bytes stack_floor stack_top installer_bytes
             run_paragraphs ${routines})
    if(NOT symbols MATCHES "([0-9a-f]+) [aAtTdDbB] lumo3d_${name}\n")
        message(FATAL_ERROR "${ELF} has no symbol lumo3d_${name}")
    endif()
    math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()

file(SIZE "${COM}" file_bytes)
math(EXPR stack_bytes "${stack_top} - ${stack_floor}")
math(EXPR resident_bytes "${image_paragraphs} * 16")
math(EXPR run_bytes "${run_paragraphs} * 16")
message(STATUS "LUMO3D.COM: ${file_bytes} bytes; resident ${image_paragraphs} paragraphs (${resident_bytes} bytes): "
               "PSP 256, code ${code_bytes}, data ${data_bytes}, uninitialised ${bss_bytes}, stack ${stack_bytes}; "
               "the installer's ${installer_bytes} bytes run from the stack's floor and stay out; "
               "${run_bytes} bytes to run")

set(offsets "")
foreach(name ${routines})
    math(EXPR hex "${${name}}" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND offsets "${hex}, ")
endforeach()
string(REGEX REPLACE ", $" "" offsets "${offsets}")
math(EXPR data_hex "${data_paragraph}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR image_hex "${image_paragraphs}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR floor_hex "${stack_floor}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR top_hex "${stack_top}" OUTPUT_FORMAT HEXADECIMAL)
file(WRITE "${LAYOUT}.new"
"#pragma once
// The layout of the LUMO3D.COM this build made, read from its linked symbols. Generated.

#include <cstdint>

namespace lumo3d::dos_program {

// The folder the build wrote LUMO3D.COM to.
inline constexpr const char* folder = \"${FOLDER}\";

// Paragraphs from the PSP (the code segment) to the data segment, whose offset 0 holds the
// resident record, and to the end of the image (the resident size).
inline constexpr std::uint16_t data_paragraph = ${data_hex};
inline constexpr std::uint16_t image_paragraphs = ${image_hex};
// The service's own stack: data-segment offsets of its lowest byte and of its top.
inline constexpr std::uint16_t stack_floor = ${floor_hex};
inline constexpr std::uint16_t stack_top = ${top_hex};
// Code-segment offsets of the routines, in the order of platform::Routine.
inline constexpr std::uint16_t routine_offsets[] = {${offsets}};

}  // namespace lumo3d::dos_program
")
file(COPY_FILE "${LAYOUT}.new" "${LAYOUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${LAYOUT}.new")
