# LUMOTEST under Debian's dosbox, an IBM PC with a DOS that nobody here wrote: LUMO3D.COM is
# installed with its output redirected to a file, then LUMOTEST appends to the same file
# (which the installer must have closed), then LUMO3D R removes the service. Headless:
# SDL's dummy drivers, the commands in [autoexec], a time limit.
#
#   cmake -DDOSBOX=<dosbox> -DPROGRAMS=<folder of LUMO3D.COM and LUMOTEST.COM> -DWORK=<dir>
#         -P run_lumotest_in_dosbox.cmake

if(NOT DOSBOX OR NOT EXISTS "${DOSBOX}")
    message(FATAL_ERROR "dosbox is not installed: scripts/install-deps.sh installs it")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/c")
file(COPY "${PROGRAMS}/LUMO3D.COM" "${PROGRAMS}/LUMOTEST.COM" DESTINATION "${WORK}/c")
file(WRITE "${WORK}/dosbox.conf" "[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
ems=true
[autoexec]
mount c \"${WORK}/c\"
c:
LUMO3D > OUT.TXT
LUMOTEST >> OUT.TXT
IF ERRORLEVEL 1 ECHO LUMOTEST 1 >> OUT.TXT
IF NOT ERRORLEVEL 1 ECHO LUMOTEST 0 >> OUT.TXT
LUMO3D R >> OUT.TXT
exit
")
set(ENV{SDL_VIDEODRIVER} dummy)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{HOME} "${WORK}")  # dosbox writes its own configuration under HOME
execute_process(COMMAND "${DOSBOX}" -conf "${WORK}/dosbox.conf" -noconsole -exit
                OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE status TIMEOUT 120)
if(NOT EXISTS "${WORK}/c/OUT.TXT")
    message(FATAL_ERROR "dosbox left no OUT.TXT (status ${status}):\n${log}")
endif()
file(READ "${WORK}/c/OUT.TXT" text)
string(REPLACE "\r" "" text "${text}")
string(FIND "${text}" "LUMOTEST:" start)
string(FIND "${text}" "\nLUMOTEST " end REVERSE)
if(start EQUAL -1 OR end LESS start)
    message(FATAL_ERROR "dosbox (status ${status}): OUT.TXT lacks LUMOTEST's output:\n${text}\n--- dosbox\n${log}")
endif()
math(EXPR length "${end} - ${start} + 1")
string(SUBSTRING "${text}" ${start} ${length} OUTPUT)
string(SUBSTRING "${text}" ${end} -1 after)
string(REGEX MATCH "\nLUMOTEST ([0-9]+)" ignored "${after}")
set(EXIT "${CMAKE_MATCH_1}")
# The installation's output, LUMOTEST's and the removal's all reached the file: the banner
# twice, and the removal's last colour at the end.
string(REGEX MATCHALL "lumo3Dsystem0030" banners "${text}")
list(LENGTH banners banner_count)
string(ASCII 27 escape)
string(FIND "${text}" "${escape}[37m" last_white REVERSE)
string(LENGTH "${text}" text_length)
math(EXPR white_end "${last_white} + 5")
if(NOT banner_count EQUAL 2 OR last_white EQUAL -1 OR NOT white_end EQUAL text_length)
    message(FATAL_ERROR "dosbox: OUT.TXT lost output of LUMO3D > OUT.TXT, LUMOTEST >> OUT.TXT and "
                        "LUMO3D R >> OUT.TXT (${banner_count} banners):\n${text}")
endif()
set(ALLOWED_SKIPS ": not a PC-9801$")
set(WHERE "under dosbox")
include(${CMAKE_CURRENT_LIST_DIR}/check_lumotest_output.cmake)
