#pragma once
// A machine as the lumo3d command starts it: the PC-9801 with its DOS, and the programs the
// machine ships (LUMO3D). With a program folder, the machine also has an x86 processor, and
// DOS looks a command name up first as FOLDER/NAME.COM, which then runs as a real program.
// The processor can also be asked for alone, for x86 code the host puts into memory. The
// program folder is also the drive A: of the DOS file functions.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "pc98/dos/dos_drive.hpp"
#include "pc98/machine.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::tools {

struct MachineOptions {
    std::optional<std::filesystem::path> program_folder;
    bool x86_processor = false;
    std::uint64_t max_instructions = pc98::default_instruction_budget;
    std::uint64_t drive_free_bytes = pc98::DosDrive::default_free_bytes;
    pc98::memory_map::DosMemory dos_memory = pc98::memory_map::DosMemory::below_client_area;
    pc98::ExpandedMemoryPresence expanded_memory = pc98::ExpandedMemoryPresence::installed;
    std::uint16_t expanded_memory_pages = pc98::ExpandedMemoryConfig{}.total_pages;
};

std::unique_ptr<pc98::Machine> make_fresh_machine(const MachineOptions& options = {});

}  // namespace lumo3d::tools
