# lumo3d_clang_warnings(TARGET...): the target clang_warnings, part of the build, reads every C++
# source of the TARGETs with clang and the project's warnings as errors. clang's -Wconversion
# takes in -Wsign-conversion, GCC's does not, so a file GCC builds warning-free can still stop
# the clang fuzz build; this finds that in the tests command. clang warns in its front end, so
# reading (-fsyntax-only) finds what compiling would, at a fraction of the time. The fuzz preset
# builds with NDEBUG, and so is each file read.
function(lumo3d_clang_warnings)
    find_program(LUMO3D_CLANG_CXX NAMES clang++-14 clang++ REQUIRED)
    set(stamps "")
    foreach(target ${ARGN})
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
        set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
        foreach(source ${sources})
            if(NOT source MATCHES "\\.cpp$")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} OUTPUT_VARIABLE path)
            file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
            set(stamp ${PROJECT_BINARY_DIR}/clang_warnings/${target}/${relative}.stamp)
            add_custom_command(
                OUTPUT ${stamp}
                COMMAND ${LUMO3D_CLANG_CXX} -std=c++20 -DNDEBUG ${LUMO3D_WARNINGS} -Werror -fsyntax-only
                        "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                        "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>" -MD -MF ${stamp}.d -MT ${stamp}
                        ${path}
                COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
                DEPENDS ${path} ${LUMO3D_GENERATED_DIR}/generated/lumo3d_messages.hpp
                DEPFILE ${stamp}.d
                COMMENT "Reading ${relative} with clang's warnings"
                COMMAND_EXPAND_LISTS VERBATIM)
            list(APPEND stamps ${stamp})
        endforeach()
    endforeach()
    add_custom_target(clang_warnings ALL DEPENDS ${stamps})
endfunction()
