#include "tools/script/file_commands.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <span>
#include <utility>

#include "pc98/host_file.hpp"
#include "tools/script/memory_commands.hpp"
#include "tools/script/numbers.hpp"
#include "tools/script/run_error.hpp"

namespace lumo3d::tools::script {

namespace {

std::string reason(const std::string& what, const std::string& file) {
    std::string text = "cannot " + what + " " + file;
    if (errno != 0) {
        text += std::string(": ") + std::strerror(errno);
    }
    return text;
}

}  // namespace

void check_host_files(const RunContext& context, const std::string& file) {
    if (context.host_files == HostFiles::denied) {
        throw RunError("this run may not use the host's files (" + file + ")");
    }
    // The host's file names end at a NUL: such a name would reach another file than the one named.
    if (file.find('\0') != std::string::npos) {
        throw RunError("no file name holds a NUL byte (" + file + ")");
    }
}

std::string read_host_file(const RunContext& context, const std::string& file, std::size_t limit,
                           const std::string& too_big) {
    check_host_files(context, file);
    errno = 0;
    std::optional<pc98::HostFileBytes> read = pc98::read_host_file(file, limit);
    if (!read) {
        throw RunError(reason("read", file));
    }
    if (read->over_limit) {
        throw RunError(file + " " + too_big);
    }
    return std::move(read->bytes);
}

void write_host_file(const RunContext& context, const std::string& file, const std::string& bytes) {
    check_host_files(context, file);
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
        throw RunError(reason("write", file));
    }
}

LoadCommand parse_load(const Arguments& arguments) {
    return LoadCommand{parse_address(arguments.words[0]), std::string(arguments.words[1])};
}

void run_load(RunContext& context, const LoadCommand& command) {
    const std::string bytes =
        read_host_file(context, command.file, max_count, "holds more than the 65536 bytes of a segment");
    context.machine.memory().write_block(command.at,
                                         std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

SaveCommand parse_save(const Arguments& arguments) {
    return SaveCommand{parse_address(arguments.words[0]), parse_count(arguments.words[1], 0, max_count, "count"),
                       std::string(arguments.words[2])};
}

void run_save(RunContext& context, const SaveCommand& command) {
    std::string bytes(command.count, '\0');
    context.machine.memory().read_block(command.at,
                                        std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    write_host_file(context, command.file, bytes);
}

}  // namespace lumo3d::tools::script
