#pragma once
// The commands that move raw bytes between the machine's memory and files of the host: load
// and save. A relative FILE is taken from the current directory. Successive bytes lie one
// after another from the address on, their offsets wrapping within the segment, so at most a
// segment's 65536 bytes move at once.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc98/address.hpp"
#include "tools/script/command_table.hpp"

namespace lumo3d::tools::script {

// load ADDR FILE
struct LoadCommand {
    pc98::FarPtr at;
    std::string file;
};
LoadCommand parse_load(const Arguments& arguments);
void run_load(RunContext& context, const LoadCommand& command);

// save ADDR N FILE
struct SaveCommand {
    pc98::FarPtr at;
    std::uint32_t count = 0;
    std::string file;
};
SaveCommand parse_save(const Arguments& arguments);
void run_save(RunContext& context, const SaveCommand& command);

// A host file of at most `limit` bytes, or RunError with the reason (`too_big` for one that
// holds more: no more than limit + 1 bytes are read to tell); so that a script run that may not
// touch the host's files (the fuzzer's) never does, the context says whether it may, and
// check_host_files throws RunError where it may not.
void check_host_files(const RunContext& context, const std::string& file);
std::string read_host_file(const RunContext& context, const std::string& file, std::size_t limit,
                           const std::string& too_big);
void write_host_file(const RunContext& context, const std::string& file, const std::string& bytes);

}  // namespace lumo3d::tools::script
