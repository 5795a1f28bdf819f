#pragma once
// A machine as the lumo3d command starts it: the PC-9801 with its DOS, and the programs the
// machine ships (LUMO3D). With a program folder, the machine also has an x86 processor, and
// DOS looks a command name up first as FOLDER/NAME.COM, which then runs as a real program.
// The processor can also be asked for alone, for x86 code the host puts into memory.

#include <filesystem>
#include <memory>
#include <optional>

#include "pc98/machine.hpp"

namespace CLI {
class App;
}

namespace lumo3d::tools {

struct MachineOptions {
    std::optional<std::filesystem::path> program_folder;
    bool x86_processor = false;
};

std::unique_ptr<pc98::Machine> make_fresh_machine(const MachineOptions& options = {});

// --path DIR: the program folder.
void add_program_folder_option(CLI::App& app, MachineOptions& options);

}  // namespace lumo3d::tools
