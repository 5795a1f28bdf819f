cmake_minimum_required(VERSION 3.25)

# Every lumo3d command of README.md and docs/*.md that runs programs under --path, where the
# instruction budget holds, runs as it is written there (the build folder standing for
# build/default) and ends with nothing on standard error (no machine fault: the budget did not
# run out) and the exit status of its last program (LUMO3D R's is 1): the documents and the
# default budget keep each other honest. They run as from the source folder, as the README's do.
# Commands with placeholders (DIR, FILE, ...), paths of an installation, the reader's own folders
# (--path .) and the windows of lumo3d view and lumo3d dos --window (which run until they are
# closed) are left out, and named. The working folder is a scratch one in the build folder
# that links to the source folder's entries, so what the commands write lands there.
#
#   cmake -DLUMO3D=<lumo3d> -DSOURCE=<source folder> -DBUILD=<build folder>
#         -P documented_commands.cmake

set(placeholders ARGS COMMAND DIR FILE LINE N NAME OUT PREFIX SCENE SIZE TEXT)
file(GLOB documents ${SOURCE}/docs/*.md)
list(PREPEND documents ${SOURCE}/README.md)
set(commands "")
foreach(document ${documents})
    file(READ ${document} text)
    # Code spans, and the lines of code blocks.
    string(REGEX MATCHALL "`[^`\n]*lumo3d [a-z]+[^`\n]*`" spans "${text}")
    string(REGEX MATCHALL "\n[./a-z]*lumo3d [a-z]+[^\n]*" lines "${text}")
    foreach(command ${spans} ${lines})
        string(REGEX REPLACE "^[`\n]+|`$" "" command "${command}")
        string(REGEX REPLACE " +#.*$" "" command "${command}")
        string(REGEX REPLACE "^(\\./)?(build/default/)?lumo3d " "" command "${command}")
        if(NOT command MATCHES "--path")
            continue()
        endif()
        file(RELATIVE_PATH where ${SOURCE} ${document})
        if(NOT command MATCHES "^(dos|run|render|demo) " OR command MATCHES "--window")
            message(STATUS "left out (${where}): lumo3d ${command}")
            continue()
        endif()
        set(runnable TRUE)
        separate_arguments(words UNIX_COMMAND "${command}")
        foreach(word ${words})
            if(word IN_LIST placeholders OR word MATCHES "\\.\\.\\.|\\|" OR word MATCHES "^/" OR word STREQUAL ".")
                set(runnable FALSE)
            endif()
        endforeach()
        if(NOT runnable)
            message(STATUS "left out (${where}): lumo3d ${command}")
            continue()
        endif()
        list(APPEND commands "${command}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES commands)
list(LENGTH commands count)
if(count LESS 3)
    message(FATAL_ERROR "only ${count} runnable commands found in the documents: ${commands}")
endif()

set(work ${BUILD}/documented_commands)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(GLOB entries RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(entry ${entries})
    if(NOT entry STREQUAL "build")
        file(CREATE_LINK ${SOURCE}/${entry} ${work}/${entry} SYMBOLIC)
    endif()
endforeach()

set(problems "")
foreach(command ${commands})
    string(REPLACE "build/default" "${BUILD}" with_build "${command}")
    separate_arguments(arguments UNIX_COMMAND "${with_build}")
    message(STATUS "lumo3d ${command}")
    execute_process(COMMAND ${LUMO3D} ${arguments} WORKING_DIRECTORY ${work} OUTPUT_QUIET ERROR_VARIABLE errors
                    RESULT_VARIABLE status TIMEOUT 300)
    if(NOT status MATCHES "^[01]$" OR NOT errors STREQUAL "")
        string(APPEND problems "lumo3d ${command}: exit status ${status}\n${errors}")
    endif()
endforeach()
if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${problems}")
endif()
