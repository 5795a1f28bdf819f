#pragma once
// Expanded memory for a script: `ems alloc PAGES` asks the machine's expanded-memory manager
// (INT 67h, function 43h) for PAGES pages of 16 KB and prints "ems handle N"; `ems write
// HANDLE PAGE FILE` puts the bytes of FILE into the handle's logical pages from PAGE on, 16 KB
// a page, as loading them from disk would, without changing what the page frame shows. A
// request the manager refuses ends the script with its status.

#include <cstdint>
#include <string>

#include "tools/script/command_table.hpp"

namespace lumo3d::tools::script {

struct EmsCommand {
    enum class What : std::uint8_t { alloc, write };
    What what = What::alloc;
    std::uint16_t pages = 0;   // alloc
    std::uint16_t handle = 0;  // write
    std::uint16_t first_page = 0;
    std::string file;
};
EmsCommand parse_ems(const Arguments& arguments);
void run_ems(RunContext& context, const EmsCommand& command);

inline constexpr std::uint8_t ems_interrupt = 0x67;

}  // namespace lumo3d::tools::script
