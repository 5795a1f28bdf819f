#include "tools/script/command_table.hpp"

#include "tools/script/ems_commands.hpp"
#include "tools/script/file_commands.hpp"
#include "tools/script/machine_commands.hpp"
#include "tools/script/memory_commands.hpp"
#include "tools/script/picture_commands.hpp"

namespace lumo3d::tools::script {

namespace {

constexpr CommandRow commands[] = {
    command_row<DosCommand, parse_dos, run_dos>(
        "dos", "LINE...",
        "run LINE at the DOS prompt (LUMO3D is the resident's program; with --path DIR a command is looked "
        "up first as DIR/NAME.COM), show its console output, then "
        "print \"exit N\" with its exit code (1 for a command DOS does not know)"),
    command_row<KeyCommand, parse_key, run_key>(
        "key", "TEXT...",
        "type the keys of TEXT ahead, for the programs that the next dos lines run to read through the keyboard "
        "BIOS (INT 18h functions 00h and 01h): printable characters as on the PC-9801 keyboard, \\r or \\n "
        "RETURN, \\e ESC, \\t TAB, \\b BS, \\\\ the backslash"),
    command_row<MemoryValues, parse_memory_values, run_write>("write", "ADDR TYPE V...",
                                                              "store the values one after another from ADDR on"),
    command_row<ReadCommand, parse_read, run_read>(
        "read", "ADDR TYPE N", "print \"ADDR TYPE v1 ... vN\": N values from ADDR on, decimal, far ones as SSSS:OOOO"),
    command_row<MemoryValues, parse_memory_values, run_expect>(
        "expect", "ADDR TYPE V...",
        "compare the memory from ADDR on with the values; a mismatch prints \"FAIL line L: ...\" with the "
        "expected and found values and the differing indexes (from 0), makes the exit status 1, and the "
        "script goes on"),
    command_row<FillCommand, parse_fill, run_fill>("fill", "ADDR N BYTE",
                                                   "store N (0 to 65536) copies of BYTE from ADDR on"),
    command_row<CallCommand, parse_call, run_call>(
        "call", "FN [ADDR]",
        "service call: INT 7Ah with AX = FN, BX = segment and CX = offset of ADDR (0000:0000 when omitted)"),
    command_row<InterruptCommand, parse_interrupt, run_interrupt>(
        "int", "N [REG=V...]",
        "software interrupt N with the given registers (ax bx cx dx si di bp ds es; the others keep their "
        "values), then print all nine as \"ax=XXXX ... es=XXXX\""),
    command_row<TraceCommand, parse_trace, run_trace>(
        "trace", "on|off", "while on, print each port output and each BIOS/DOS call on a line of its own"),
    command_row<PictureCommand, parse_picture, run_picture>(
        "png", "display|frame FILE",
        "display: write the graphics screen as the monitor shows it to the PNG file FILE: 640 x 400, the "
        "displayed page in the palette's colours (level x 17), 200 rows each on two rasters, the second black "
        "after 09h to port 68h, and all black while the graphics are stopped. frame: write the resident "
        "service's frame buffer (the one function 13 set) as 640 x 200, two dots a byte, the low nibble left, "
        "in the same colours"),
    command_row<LoadCommand, parse_load, run_load>(
        "load", "ADDR FILE", "store the bytes of the host file FILE from ADDR on (at most 65536)"),
    command_row<SaveCommand, parse_save, run_save>("save", "ADDR N FILE",
                                                   "write N (0 to 65536) bytes from ADDR on to the host file FILE"),
    command_row<EmsCommand, parse_ems, run_ems>(
        "ems", "alloc|write ARG...",
        "expanded memory: \"ems alloc PAGES\" allocates PAGES pages of 16 KB through INT 67h and prints \"ems "
        "handle N\" (the first is 1; 0 is the system's); \"ems write HANDLE PAGE FILE\" puts the bytes of FILE "
        "into the handle's logical pages from PAGE on, 16 KB a page, leaving the page frame as it is"),
};

}  // namespace

std::span<const CommandRow> command_table() {
    return commands;
}

const CommandRow* find_command(std::string_view name) {
    for (const CommandRow& row : commands) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace lumo3d::tools::script
