# The lumo3d command line as a user meets it, one group of cases at a time:
#
#   cmake -DLUMO3D=<lumo3d> -DGROUP=<group> -DVERSION=<version> -DSCRIPTS=<tests/scripts>
#         [-DPROGRAMS=<folder of LUMO3D.COM>] -DWORK=<scratch folder> -P command_line_test.cmake
#
#   usage         --version, help [COMMAND], and usage errors: "lumo3d: ...", the usage line, exit 2
#   dos_lines     lumo3d dos -c LINE -c LINE runs both lines on one machine; with PROGRAMS,
#                 LUMO3D.COM prints the same bytes as the native resident
#   script_folder a script's relative file names are taken from its own folder, wherever it is
#                 run from; those of a script on standard input from the current folder

set(problems "")

# lumo3d ARGS... must exit with EXIT, its standard output match OUT and its standard error ERR
# (regular expressions; "" for empty).
function(expect_run)
    cmake_parse_arguments(PARSE_ARGV 0 run "" "EXIT;OUT;ERR;INPUT;IN" "ARGS")
    set(extra "")
    if(DEFINED run_INPUT)
        set(extra INPUT_FILE "${run_INPUT}")
    endif()
    if(NOT DEFINED run_IN)
        set(run_IN "${WORK}")
    endif()
    execute_process(COMMAND "${LUMO3D}" ${run_ARGS} ${extra} WORKING_DIRECTORY "${run_IN}"
                    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
    set(found "")
    if(NOT status STREQUAL run_EXIT)
        string(APPEND found "  exit status ${status}, expected ${run_EXIT}\n")
    endif()
    foreach(stream OUT ERR)
        string(TOLOWER ${stream} variable)
        set(text "${${variable}}")
        if(run_${stream} STREQUAL "")
            if(NOT text STREQUAL "")
                string(APPEND found "  unexpected standard ${variable}put\n")
            endif()
        elseif(NOT text MATCHES "${run_${stream}}")
            string(APPEND found "  standard ${variable}put does not match \"${run_${stream}}\"\n")
        endif()
    endforeach()
    if(NOT found STREQUAL "")
        string(REPLACE ";" " " shown "${run_ARGS}")
        set(problems "${problems}lumo3d ${shown}:\n${found}  stdout: ${out}\n  stderr: ${err}\n" PARENT_SCOPE)
    endif()
    set(last_out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

if(GROUP STREQUAL "usage")
    string(REPLACE "." "\\." version_pattern "${VERSION}")
    expect_run(ARGS --version EXIT 0 OUT "^lumo3d ${version_pattern}\n$" ERR "")
    expect_run(ARGS help EXIT 0 OUT "^lumo3d: .*Usage: lumo3d \\[OPTIONS\\].*dos .*run .*help .*lumo3d help COMMAND" ERR "")
    expect_run(ARGS --help EXIT 0 OUT "Usage: lumo3d \\[OPTIONS\\]" ERR "")
    expect_run(ARGS help dos EXIT 0 OUT "Usage: lumo3d dos \\[OPTIONS\\].*-c,--command LINE" ERR "")
    expect_run(ARGS help run EXIT 0 OUT "Usage: lumo3d run \\[OPTIONS\\] file.*The script language" ERR "")
    expect_run(ARGS help help EXIT 0 OUT "Usage: lumo3d help \\[OPTIONS\\] \\[command\\]" ERR "")
    # Usage errors, wherever they are found: a message, the usage line of the command, a hint.
    set(hint "Try 'lumo3d help' for more information\\.\n$")
    expect_run(ARGS EXIT 2 OUT "" ERR "^lumo3d: no command given[^\n]*\nUsage: lumo3d \\[OPTIONS\\] SUBCOMMAND\n${hint}")
    expect_run(ARGS frob x EXIT 2 OUT "" ERR "^lumo3d: unknown command frob [^\n]*\nUsage: lumo3d \\[OPTIONS\\] SUBCOMMAND\n")
    expect_run(ARGS --frob EXIT 2 OUT "" ERR "^lumo3d: unknown option --frob [^\n]*\nUsage: lumo3d \\[OPTIONS\\] SUBCOMMAND\n")
    expect_run(ARGS help frob EXIT 2 OUT "" ERR "^lumo3d: [^\n]*frob[^\n]*\nUsage: lumo3d help [^\n]*\n${hint}")
    expect_run(ARGS dos --color=pink EXIT 2 OUT "" ERR "^lumo3d: --color: pink[^\n]*\nUsage: lumo3d dos [^\n]*\n${hint}")
    expect_run(ARGS dos --no-such-option EXIT 2 OUT "" ERR "^lumo3d: [^\n]*--no-such-option[^\n]*\nUsage: lumo3d dos ")
    expect_run(ARGS dos -c LUMO3D R EXIT 2 OUT "" ERR "^lumo3d: [^\n]*excludes[^\n]*\nUsage: lumo3d dos ")
    expect_run(ARGS dos --frames 5 EXIT 2 OUT "" ERR "^lumo3d: --frames requires --window\nUsage: lumo3d dos ")
    expect_run(ARGS dos --window --screenshot a.png --screenshot-at-key EXIT 2 OUT ""
               ERR "^lumo3d: --screenshot-at-key excludes --window\nUsage: lumo3d dos ")
    expect_run(ARGS run EXIT 2 OUT "" ERR "^lumo3d: [^\n]*file[^\n]*\nUsage: lumo3d run [^\n]*\n${hint}")
    expect_run(ARGS run a.l3d b.l3d EXIT 2 OUT "" ERR "^lumo3d: [^\n]*b\\.l3d[^\n]*\nUsage: lumo3d run ")
    expect_run(ARGS run --path "${WORK}/missing" a.l3d EXIT 2 OUT "" ERR "^lumo3d: [^\n]*--path[^\n]*\nUsage: lumo3d run ")
elseif(GROUP STREQUAL "dos_lines")
    set(installed "常駐しました。")
    set(removed "常駐を解除しました。")
    # On a fresh machine there is nothing to remove; after an installation on the same machine there is.
    expect_run(ARGS dos --color=never R EXIT 1 OUT "まだ常駐していません。" ERR "")
    if(last_out MATCHES "${removed}")
        string(APPEND problems "lumo3d dos R on a fresh machine says it removed the service\n")
    endif()
    expect_run(ARGS dos --color=never -c LUMO3D -c "LUMO3D R" EXIT 1 OUT "${installed}.*${removed}" ERR "")
    set(native "${last_out}")
    expect_run(ARGS dos --color=never --command=LUMO3D --command "LUMO3D R" --command LUMO3D EXIT 0
               OUT "${installed}.*${removed}.*${installed}" ERR "")
    if(DEFINED PROGRAMS)
        expect_run(ARGS dos --color=never --path "${PROGRAMS}" -c LUMO3D -c "LUMO3D R" EXIT 1 OUT "${removed}" ERR "")
        if(NOT last_out STREQUAL native)
            string(APPEND problems "LUMO3D.COM printed\n${last_out}\nthe native resident\n${native}\n")
        endif()
    endif()
elseif(GROUP STREQUAL "script_folder")
    # The README's example, run from elsewhere: it finds its texture beside it and writes its
    # picture there, apart from the golden picture.
    file(MAKE_DIRECTORY "${WORK}/scripts" "${WORK}/elsewhere")
    file(COPY "${SCRIPTS}/textured_scene.l3d" "${SCRIPTS}/checker32.bin" DESTINATION "${WORK}/scripts")
    expect_run(ARGS run --color=never ../scripts/textured_scene.l3d IN "${WORK}/elsewhere" EXIT 0 OUT "exit 0" ERR "")
    if(NOT EXISTS "${WORK}/scripts/textured_scene.frame.png")
        string(APPEND problems "the script did not write scripts/textured_scene.frame.png beside itself\n")
    endif()
    file(GLOB stray "${WORK}/elsewhere/*")
    if(stray)
        string(APPEND problems "the script wrote into the current folder: ${stray}\n")
    endif()
    if(EXISTS "${WORK}/scripts/textured_scene.png")
        string(APPEND problems "the script wrote over the name of the golden picture\n")
    endif()
    # From standard input, relative names are the current folder's.
    file(WRITE "${WORK}/stdin.l3d" "write 2000:0000 u8 1 2 3\nsave 2000:0000 3 saved.bin\n")
    expect_run(ARGS run - INPUT "${WORK}/stdin.l3d" IN "${WORK}/elsewhere" EXIT 0 OUT "" ERR "")
    if(NOT EXISTS "${WORK}/elsewhere/saved.bin")
        string(APPEND problems "a script on standard input did not write saved.bin into the current folder\n")
    endif()
else()
    message(FATAL_ERROR "no group ${GROUP}")
endif()

if(NOT problems STREQUAL "")
    message(FATAL_ERROR "${problems}")
endif()
