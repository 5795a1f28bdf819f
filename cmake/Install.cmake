# cmake --install: the lumo3d command, LUMO3D.COM, the libraries with their headers, the CMake
# package, and the kit for PC-98 programs, so that another project's find_package(lumo3d) and
# target_link_libraries(app lumo3d::lumo3d) give it the machine, the resident, the client and
# the scene library, and a 16-bit program the header, include, start-up and linker script.
#   <prefix>/bin/lumo3d
#   <prefix>/share/lumo3d/LUMO3D.COM           (lumo3d dos --path <prefix>/share/lumo3d LUMO3D)
#   <prefix>/share/lumo3d/demo/                (the scene, model and textures of lumo3d demo)
#   <prefix>/share/lumo3d/sdk/                 (lumo3d.h, lumo3d.inc, startup.asm, runtime.c, com.ld,
#                                               the examples of docs/pc98-programming.md)
#   <prefix>/include/lumo3d/{pc98,resident,...}/*.hpp, included as "pc98/machine.hpp"
#   <prefix>/include/lumo3d/tools/scene_library/*.hpp, the scene library
#   <prefix>/lib/liblumo3d_*.a
#   <prefix>/lib/cmake/lumo3d/lumo3dConfig.cmake, its version file and exported targets

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUMO3D_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/lumo3d)
set(LUMO3D_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/lumo3d)
set(LUMO3D_INSTALL_SDKDIR ${CMAKE_INSTALL_DATADIR}/lumo3d/sdk)

# Each library's headers, as its folders hold them; the 16-bit build's own files stay behind.
function(lumo3d_install_headers target)
    set(headers "")
    foreach(folder ${ARGN})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
        list(FILTER found EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/(platform|resident)/dos/")
        list(APPEND headers ${found})
    endforeach()
    target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES ${headers})
endfunction()
lumo3d_install_headers(lumo3d_pc98 pc98)
lumo3d_install_headers(lumo3d_service platform resident fixmath scene raster display ems)
lumo3d_install_headers(lumo3d_client client)
target_sources(lumo3d_pictures PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES
                                                       ${PROJECT_SOURCE_DIR}/tools/frame_picture.hpp
                                                       ${PROJECT_SOURCE_DIR}/tools/png_image.hpp
                                                       ${PROJECT_SOURCE_DIR}/tools/refresh_loop.hpp)
target_sources(lumo3d_scenes PUBLIC FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR} FILES
                                                    ${PROJECT_SOURCE_DIR}/tools/scene_library/error.hpp
                                                    ${PROJECT_SOURCE_DIR}/tools/scene_library/picture.hpp
                                                    ${PROJECT_SOURCE_DIR}/tools/scene_library/scene.hpp)
target_include_directories(lumo3d_scenes PUBLIC $<INSTALL_INTERFACE:${LUMO3D_INSTALL_INCLUDEDIR}>)
target_include_directories(lumo3d_pc98 PUBLIC $<INSTALL_INTERFACE:${LUMO3D_INSTALL_INCLUDEDIR}>)
target_include_directories(lumo3d_service PUBLIC $<INSTALL_INTERFACE:${LUMO3D_INSTALL_INCLUDEDIR}/platform/host>)

install(TARGETS lumo3d RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/dos/LUMO3D.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/lumo3d)
# What lumo3d demo reads; the installed program finds it from its own folder (tools/CMakeLists.txt).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/lumo3d/demo
        FILES_MATCHING PATTERN "*.toml" PATTERN "*.obj" PATTERN "*.mtl" PATTERN "*.png")
# The kit for 16-bit programs: what docs/pc98-programming.md builds TRIANGLE.COM from.
install(FILES ${PROJECT_SOURCE_DIR}/sdk/lumo3d.h ${PROJECT_SOURCE_DIR}/sdk/lumo3d.inc
              ${PROJECT_SOURCE_DIR}/sdk/start/startup.asm ${PROJECT_SOURCE_DIR}/sdk/start/runtime.c
              ${PROJECT_SOURCE_DIR}/sdk/start/com.ld
        DESTINATION ${LUMO3D_INSTALL_SDKDIR})
install(FILES ${PROJECT_SOURCE_DIR}/sdk/examples/triangle.c ${PROJECT_SOURCE_DIR}/sdk/examples/normal.asm
              ${PROJECT_SOURCE_DIR}/sdk/examples/sine_tables.c
        DESTINATION ${LUMO3D_INSTALL_SDKDIR}/examples)
# The scene library's own libraries (lumo3d_tools, lumo3d_fresh_machine, lumo3d_tool_basics and
# lumo3d_scene_files) are exported for it to link; their headers are not installed: programs use
# tools/scene_library/*.hpp.
set_target_properties(lumo3d_tools PROPERTIES EXPORT_NAME tools_internal)
set_target_properties(lumo3d_fresh_machine PROPERTIES EXPORT_NAME fresh_machine_internal)
set_target_properties(lumo3d_tool_basics PROPERTIES EXPORT_NAME tool_basics_internal)
set_target_properties(lumo3d_scene_files PROPERTIES EXPORT_NAME scene_files_internal)
install(TARGETS lumo3d_pc98 lumo3d_service lumo3d_client lumo3d_pictures lumo3d_tools lumo3d_fresh_machine
                lumo3d_tool_basics lumo3d_scene_files lumo3d_scenes lumo3d_library
        EXPORT lumo3dTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${LUMO3D_INSTALL_INCLUDEDIR})
install(EXPORT lumo3dTargets NAMESPACE lumo3d:: DESTINATION ${LUMO3D_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/lumo3dConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/lumo3dConfig.cmake INSTALL_DESTINATION ${LUMO3D_INSTALL_CMAKEDIR}
                              PATH_VARS LUMO3D_INSTALL_SDKDIR)
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lumo3dConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lumo3dConfig.cmake ${PROJECT_BINARY_DIR}/lumo3dConfigVersion.cmake
        DESTINATION ${LUMO3D_INSTALL_CMAKEDIR})
