// Room to run: a program with a 64,000-byte frame buffer and a 32 KB stack beside LUMO3D.COM,
// in the DOS of each of the machine's shapes (docs/memory-map.md gives the figures).
#include <gtest/gtest.h>

#include <filesystem>

#include "generated/lumo3d_com_layout.hpp"
#include "generated/sdk_paths.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d {
namespace {

namespace mm = pc98::memory_map;

constexpr std::uint16_t frame_paragraphs = 64000 / 16;
// The program's own block as a tiny-model start leaves it: its PSP, a few KB of code and data,
// and a 32 KB stack.
constexpr std::uint16_t program_paragraphs = (256 + 4096 + 32768) / 16;

struct Room {
    std::uint32_t program_block = 0;  // bytes, from the PSP on, as DOS loads the program
    bool program_fits = false;
    bool frame_fits = false;
    std::uint32_t largest_after = 0;  // bytes, once the program and its frame buffer have theirs
};

// LUMO3D, then the program, at the machine's prompt or, on a script's machine, from inside the
// script (a program of its own, with 8 KB, as lumo3d run runs one).
Room room_beside_lumo3d_com(mm::DosMemory shape) {
    tools::MachineOptions options;
    options.program_folder = std::filesystem::path(testing::build_folder) / "dos";
    options.dos_memory = shape;
    auto machine = tools::make_fresh_machine(options);
    pc98::Machine& m = *machine;
    Room room;
    m.dos().add_program("PROGRAM", [&](pc98::Machine& machine_, const pc98::ProgramStart& start) {
        room.program_block = start.block_paragraphs * 16u;
        pc98::Registers& r = machine_.cpu();
        r.ax = 0x4A00;  // cut its block to its size, as a .COM's start does
        r.es = start.psp;
        r.bx = program_paragraphs;
        machine_.interrupt(0x21);
        room.program_fits = !r.carry() && start.block_paragraphs >= program_paragraphs;
        r.ax = 0x4800;
        r.bx = frame_paragraphs;
        machine_.interrupt(0x21);
        room.frame_fits = !r.carry();
        r.ax = 0x4800;
        r.bx = 0xFFFF;
        machine_.interrupt(0x21);
        room.largest_after = r.bx * 16u;
    });
    const auto run = [&] {
        const auto installed = m.dos().run_command("LUMO3D");
        EXPECT_TRUE(installed && installed->code == 0);
        m.dos().run_command("PROGRAM");
    };
    if (shape == mm::DosMemory::around_client_area) {
        m.dos().run_host_program("SCRIPT", run);
    } else {
        run();
    }
    return room;
}

TEST(RoomToRun, AFrameBufferAndA32KbStackFitBesideLumo3dComInAScriptsDosAndADosMachines) {
    // The figures of docs/memory-map.md. Beside LUMO3D.COM, a DOS machine's and a test's program
    // get what LUMO3D.COM's image leaves of the memory: so much more as the image is smaller.
    struct Case {
        mm::DosMemory shape;
        const char* name;
        std::uint32_t program_block;
        bool fits;
    };
    const std::uint32_t image = dos_program::image_paragraphs * 16u;
    const Case cases[] = {
        {mm::DosMemory::around_client_area, "a script's machine", 109'712, true},
        {mm::DosMemory::whole, "a DOS machine", 642'480 - image, true},
        // A test's machine keeps DOS below the client area: too little for both.
        {mm::DosMemory::below_client_area, "a test's machine", 118'192 - image, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Room room = room_beside_lumo3d_com(c.shape);
        EXPECT_EQ(room.program_block, c.program_block);
        EXPECT_TRUE(room.program_fits);
        EXPECT_EQ(room.frame_fits, c.fits) << room.largest_after << " bytes left";
    }
}

}  // namespace
}  // namespace lumo3d
