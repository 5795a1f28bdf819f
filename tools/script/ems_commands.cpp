#include "tools/script/ems_commands.hpp"

#include <span>

#include "pc98/expanded_memory.hpp"
#include "tools/script/file_commands.hpp"
#include "tools/script/numbers.hpp"
#include "tools/script/parse_error.hpp"
#include "tools/script/run_error.hpp"

namespace lumo3d::tools::script {

namespace {

void check_status(std::uint8_t status, const char* what) {
    if (status != pc98::ems_status::ok) {
        throw RunError(std::string("ems ") + what + ": the expanded-memory manager returned status " +
                       hex_text(status));
    }
}

}  // namespace

EmsCommand parse_ems(const Arguments& arguments) {
    const std::string_view what = arguments.words[0];
    EmsCommand command;
    if (what == "alloc") {
        if (arguments.words.size() != 2) {
            throw ParseError("usage: ems alloc PAGES");
        }
        command.what = EmsCommand::What::alloc;
        command.pages = static_cast<std::uint16_t>(parse_count(arguments.words[1], 0, 0xFFFF, "page count"));
        return command;
    }
    if (what == "write") {
        if (arguments.words.size() != 4) {
            throw ParseError("usage: ems write HANDLE PAGE FILE");
        }
        command.what = EmsCommand::What::write;
        command.handle = static_cast<std::uint16_t>(parse_count(arguments.words[1], 0, 0xFFFF, "handle"));
        command.first_page = static_cast<std::uint16_t>(parse_count(arguments.words[2], 0, 0xFFFF, "page"));
        command.file = std::string(arguments.words[3]);
        return command;
    }
    throw ParseError("ems takes alloc or write, not '" + std::string(what) + "'");
}

void run_ems(RunContext& context, const EmsCommand& command) {
    if (command.what == EmsCommand::What::alloc) {
        pc98::Registers& r = context.machine.cpu();
        r.ax = 0x4300;
        r.bx = command.pages;
        context.machine.interrupt(ems_interrupt);
        check_status(r.ah(), "alloc");
        context.output.line("ems handle " + std::to_string(r.dx));
        return;
    }
    // More than the whole board holds cannot fit any handle: the manager refuses what is read.
    const pc98::ExpandedMemory& ems = context.machine.expanded_memory();
    const std::size_t board = std::size_t{ems.state().total_pages} * pc98::ExpandedMemory::page_bytes;
    const std::string bytes = read_host_file(
        context, command.file, board, "holds more than the " + std::to_string(board) + " bytes of expanded memory");
    check_status(context.machine.expanded_memory().write_pages(
                     command.handle, command.first_page,
                     std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
                 "write");
}

}  // namespace lumo3d::tools::script
