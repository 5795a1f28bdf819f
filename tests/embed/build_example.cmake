# Builds examples/embed against lumo3d and runs its programs: embed_cube must render the cube into
# a PNG file, and render_scene the installed demonstration scene with the scene library into the
# PNG file the installed lumo3d render writes, byte for byte.
#
#   cmake -DWAY=install|subdirectory -DSOURCE=<lumo3d's sources> -DBUILD=<this build> -DWORK=<folder>
#         -DGENERATOR=<generator> -DCXX=<compiler> -DBUILD_TYPE=<type> [-DLINK_FLAGS=<flags>]
#         -P build_example.cmake
#
# install: cmake --install of BUILD into WORK/prefix, where the example finds the package, and
# the installed lumo3d command runs the installed LUMO3D.COM and renders the installed demonstration
# scene from a folder of its own; the example is built and run.
# subdirectory: the example adds SOURCE with add_subdirectory; with Ninja it is configured and
# compiled (the paths are what this way can get wrong), with another generator built and run.

function(run what)
    if(NOT DEFINED run_in)
        set(run_in "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${run_in}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(configure -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
              "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
if(WAY STREQUAL "install")
    set(prefix "${WORK}/prefix")
    run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}")
    foreach(file bin/lumo3d share/lumo3d/LUMO3D.COM include/lumo3d/pc98/machine.hpp
                 include/lumo3d/client/service_client.hpp include/lumo3d/tools/scene_library/scene.hpp
                 include/lumo3d/tools/scene_library/picture.hpp include/lumo3d/tools/scene_library/error.hpp
                 lib/cmake/lumo3d/lumo3dConfig.cmake lib/cmake/lumo3d/lumo3dConfigVersion.cmake
                 share/lumo3d/demo/demo.toml share/lumo3d/demo/tower.obj share/lumo3d/demo/tower.mtl
                 share/lumo3d/demo/tiles.png share/lumo3d/sdk/lumo3d.h share/lumo3d/sdk/lumo3d.inc
                 share/lumo3d/sdk/startup.asm share/lumo3d/sdk/runtime.c share/lumo3d/sdk/com.ld
                 share/lumo3d/sdk/examples/triangle.c share/lumo3d/sdk/examples/sine_tables.c)
        if(NOT EXISTS "${prefix}/${file}")
            message(FATAL_ERROR "cmake --install left out ${file}")
        endif()
    endforeach()
    run("the installed lumo3d with the installed LUMO3D.COM" "${prefix}/bin/lumo3d" dos --path
        "${prefix}/share/lumo3d" LUMO3D)
    # The demo from a folder that holds nothing of lumo3d: it must read the installed scene, which
    # it names, not the source tree's.
    set(run_in "${WORK}/elsewhere")
    file(MAKE_DIRECTORY "${run_in}")
    run("the installed lumo3d demo" "${prefix}/bin/lumo3d" demo --frame 0 -o demo.png)
    unset(run_in)
    string(FIND "${output}" "wrote demo.png from ${prefix}/share/lumo3d/demo/demo.toml" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the installed lumo3d demo did not read the installed scene:\n${output}")
    endif()
    file(SIZE "${WORK}/elsewhere/demo.png" size)
    if(size LESS 1000)
        message(FATAL_ERROR "the installed lumo3d demo wrote a PNG file of ${size} bytes")
    endif()
    list(APPEND configure "-DCMAKE_PREFIX_PATH=${prefix}")
else()
    list(APPEND configure "-DLUMO3D_SOURCE_DIR=${SOURCE}")
endif()
run("configuring the example" ${CMAKE_COMMAND} -S "${SOURCE}/examples/embed" -B "${WORK}/build" ${configure})
if(WAY STREQUAL "subdirectory" AND GENERATOR STREQUAL "Ninja")
    # What add_subdirectory can get wrong is paths: the sources (configuring found them all), the
    # generated headers and the include directories the targets hand on. The console texts and
    # the example's own object show those without building all of lumo3d's libraries again.
    run("building the console texts" ${CMAKE_COMMAND} --build "${WORK}/build" --target lumo3d_messages)
    run("compiling the examples" ${CMAKE_COMMAND} --build "${WORK}/build" --target
        CMakeFiles/embed_cube.dir/embed_cube.cpp.o CMakeFiles/render_scene.dir/render_scene.cpp.o)
    if(NOT EXISTS "${WORK}/build/lumo3d/generated_include/generated/lumo3d_messages.hpp")
        message(FATAL_ERROR "the console texts are not in lumo3d's own binary folder")
    endif()
    return()
endif()
run("building the examples" ${CMAKE_COMMAND} --build "${WORK}/build" --target embed_cube render_scene)
run("the example" "${WORK}/build/embed_cube" "${WORK}/cube.png")
if(NOT output MATCHES "wrote .*cube.png, 640x400, [0-9]+ dots lit")
    message(FATAL_ERROR "the example said:\n${output}")
endif()
file(SIZE "${WORK}/cube.png" size)
if(size LESS 100)
    message(FATAL_ERROR "the example wrote a PNG file of ${size} bytes")
endif()

# The scene library: frame 30 of the demonstration scene, as lumo3d render writes it.
if(WAY STREQUAL "install")
    set(demo "${prefix}/share/lumo3d/demo/demo.toml")
    set(lumo3d_program "${prefix}/bin/lumo3d")
else()
    set(demo "${SOURCE}/examples/demo/demo.toml")
    set(lumo3d_program "${BUILD}/lumo3d")
endif()
run("render_scene" "${WORK}/build/render_scene" "${demo}" 30 "${WORK}/scene.png")
if(NOT output MATCHES "wrote .*scene.png, frame 30 of 90, 640x400")
    message(FATAL_ERROR "render_scene said:\n${output}")
endif()
run("lumo3d render" "${lumo3d_program}" render "${demo}" --frame 30 -o "${WORK}/command.png")
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/scene.png" "${WORK}/command.png"
                RESULT_VARIABLE different)
if(NOT different EQUAL 0)
    message(FATAL_ERROR "render_scene's picture ${WORK}/scene.png is not lumo3d render's ${WORK}/command.png")
endif()
# A bad scene: one line naming the file, exit status 1.
file(WRITE "${WORK}/bad.toml" "[scene]\nframes = 0\n")
execute_process(COMMAND "${WORK}/build/render_scene" "${WORK}/bad.toml" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "^render_scene: [^\n]*bad.toml:2:[^\n]*\n$")
    message(FATAL_ERROR "render_scene on a bad scene: exit ${status}\n${err}")
endif()
