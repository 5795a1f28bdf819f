# The layer check on small trees of its own: a tree that keeps its layers passes, and each kind
# of fault is found and named.
#
#   cmake -DCHECK=<check_layers.cmake> -DWORK=<scratch folder> -P check_layers_test.cmake

cmake_minimum_required(VERSION 3.25)

set(architecture [=[
```layers
machine    pc98/
platform   platform/
low        low/
high       high/ low/services.hpp
machine-users  platform/host/ high/host/
```

```records
low/record.hpp
high/record.hpp
```
]=])

# A tree of the given files ("path|included path|..." each) checked; `expected` is a text the
# failure must show, or "" for a tree that must pass.
set(failures "")
function(check_tree name expected)
    set(tree "${WORK}/${name}")
    file(REMOVE_RECURSE "${tree}")
    file(WRITE "${tree}/docs/architecture.md" "${architecture}")
    file(WRITE "${tree}/platform/platform.hpp" "#pragma once\n#include \"lumo3d_platform_backend.hpp\"\n")
    file(WRITE "${tree}/platform/host/lumo3d_platform_backend.hpp" "#pragma once\n#include \"pc98/machine.hpp\"\n")
    file(WRITE "${tree}/platform/dos/lumo3d_platform_backend.hpp" "#pragma once\n")
    file(WRITE "${tree}/pc98/machine.hpp" "#pragma once\n")
    file(WRITE "${tree}/low/record.hpp" "#pragma once\n#include \"platform/platform.hpp\"\n")
    file(WRITE "${tree}/high/record.hpp" "#pragma once\n#include \"low/record.hpp\"\n")
    file(WRITE "${tree}/low/op.hpp" "#pragma once\n#include \"high/record.hpp\"\n")
    file(WRITE "${tree}/high/op.cpp" "#include \"low/op.hpp\"\n#include \"record.hpp\"\n")
    foreach(entry ${ARGN})
        string(REPLACE "|" ";" parts "${entry}")
        list(POP_FRONT parts path)
        set(text "")
        foreach(included ${parts})
            string(APPEND text "#include \"${included}\"\n")
        endforeach()
        file(WRITE "${tree}/${path}" "${text}")
    endforeach()
    execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}" RESULT_VARIABLE status
                    OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(REGEX REPLACE "\n *" " " output "${output}")
    if(expected STREQUAL "")
        if(NOT status EQUAL 0)
            set(failures "${failures}\n${name}: the check failed a sound tree: ${output}" PARENT_SCOPE)
        endif()
    elseif(status EQUAL 0)
        set(failures "${failures}\n${name}: the check passed, expected \"${expected}\"" PARENT_SCOPE)
    else()
        string(FIND "${output}" "${expected}" found)
        if(found EQUAL -1)
            set(failures "${failures}\n${name}: expected \"${expected}\" in: ${output}" PARENT_SCOPE)
        endif()
    endif()
endfunction()

check_tree(sound "" "high/host/program.cpp|pc98/machine.hpp|high/op.cpp" "low/services.hpp|high/op.cpp")
check_tree(upward "low/op.cpp (low) includes high/op.cpp (high), an operation above it"
           "low/op.cpp|high/op.cpp")
check_tree(record_on_operation "low/record.hpp is a record and includes the operation low/op.hpp (low)"
           "low/record.hpp|low/op.hpp")
check_tree(machine "low/op.cpp (low) includes the machine's pc98/machine.hpp" "low/op.cpp|pc98/machine.hpp")
check_tree(cycle "files include each other: high/a.hpp -> high/b.hpp -> high/c.hpp -> high/a.hpp"
           "high/a.hpp|high/b.hpp" "high/b.hpp|high/c.hpp" "high/c.hpp|high/a.hpp")
check_tree(two_files "files include each other: low/a.hpp -> low/b.hpp -> low/a.hpp" "low/a.hpp|b.hpp"
           "low/b.hpp|a.hpp")
check_tree(unknown "low/op.cpp includes \"nowhere.hpp\", which is no file of the tree" "low/op.cpp|nowhere.hpp")
check_tree(backend "high/op.cpp includes the platform backend, which only platform/platform.hpp includes"
           "high/op.cpp|lumo3d_platform_backend.hpp")

if(failures)
    message(FATAL_ERROR "check_layers_test:${failures}")
endif()
