// DEMO.COM on the machine: its frames against `lumo3d render` of the same scene, and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated/sdk_paths.hpp"
#include "pc98/display/display_picture.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d {
namespace {

namespace fs = std::filesystem;

const fs::path programs = fs::path(testing::build_folder) / "dos";

struct DemoRun {
    std::string console;
    std::uint8_t exit_code = 0xFF;
    std::vector<pc98::RgbImage> shown;  // the displayed page after each flip
    bool graphics_left_on = false;
    std::size_t ems_handles_left = 0;
    std::size_t ems_free_pages_lost = 0;
    bool memory_returned = false;
};

std::uint16_t largest_block(pc98::Machine& m) {
    pc98::Registers& r = m.cpu();
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    m.interrupt(0x21);
    return r.bx;
}

// LUMO3D (unless `resident` is false) and then `line`, on a DOS machine with the program folder
// `folder`, the displayed page taken each time a program flips it (port A4h).
DemoRun run_demo(const fs::path& folder, const std::string& line, bool resident = true,
                 pc98::ExpandedMemoryPresence ems = pc98::ExpandedMemoryPresence::installed,
                 std::uint16_t ems_pages = pc98::ExpandedMemoryConfig{}.total_pages) {
    tools::MachineOptions options;
    options.expanded_memory_pages = ems_pages;
    options.program_folder = folder;
    options.dos_memory = pc98::memory_map::DosMemory::whole;
    options.expanded_memory = ems;
    auto machine = tools::make_fresh_machine(options);
    pc98::Machine& m = *machine;
    DemoRun run;
    if (resident) {
        const auto installed = m.dos().run_command("LUMO3D");
        EXPECT_TRUE(installed && installed->code == 0);
    }
    const std::uint64_t console_before = m.console().written();
    const std::uint16_t largest_before = largest_block(m);
    const std::uint16_t free_pages_before =
        ems == pc98::ExpandedMemoryPresence::installed ? m.expanded_memory().state().free_pages : 0;
    m.set_trace_listener([&](const pc98::TraceEvent& event) {
        const auto* out = std::get_if<pc98::PortOutput>(&event);
        if (out && out->port == 0xA4) {
            m.display().gdc().set_display_bank(static_cast<std::uint8_t>(out->value));
            run.shown.push_back(pc98::render_displayed_page(m.display()));
        }
    });
    const auto status = m.dos().run_command(line);
    m.set_trace_listener({});
    run.exit_code = status ? status->code : 0xFF;
    const std::vector<std::uint8_t> bytes = m.console().bytes_since(console_before);
    run.console.assign(bytes.begin(), bytes.end());
    run.graphics_left_on = m.display().gdc().state().shown;
    if (ems == pc98::ExpandedMemoryPresence::installed) {
        for (std::size_t h = 1; h < m.expanded_memory().state().handles.size(); ++h) {
            run.ems_handles_left += m.expanded_memory().state().handles[h].allocated ? 1 : 0;
        }
        run.ems_free_pages_lost = free_pages_before - m.expanded_memory().state().free_pages;
    }
    run.memory_returned = largest_block(m) == largest_before;
    return run;
}

TEST(DemoProgram, ItsFramesAreThoseLumo3dRenderShows) {
    const DemoRun run = run_demo(programs, "DEMO 3");
    EXPECT_EQ(run.exit_code, 0) << run.console;
    // The service's graphics start and stop hide the cursor and the function keys and show them again.
    EXPECT_EQ(run.console, "\x1B[>5h\x1B[>1h\x1B[2J\x1B[>5l\x1B[>1l");
    // Graphics start shows page 0 (the first output to A4h); then one flip a frame.
    ASSERT_EQ(run.shown.size(), 4u);

    const tools::scene::CompiledScene scene =
        tools::scene::load_scene(fs::path(testing::source_folder) / "examples/demo/demo.toml");
    tools::scene::SceneMachine reference(scene, {});
    for (std::int32_t frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        reference.render_frame(frame);
        const pc98::RgbImage expected = reference.monitor_picture();
        const pc98::RgbImage& shown = run.shown[static_cast<std::size_t>(frame) + 1];
        EXPECT_TRUE(shown == expected);
        EXPECT_FALSE(shown == run.shown[static_cast<std::size_t>(frame)]);
    }
    EXPECT_FALSE(run.graphics_left_on);
    EXPECT_EQ(run.ems_handles_left, 0u);
    EXPECT_EQ(run.ems_free_pages_lost, 0u);
    EXPECT_TRUE(run.memory_returned);
}

TEST(DemoProgram, AKeyEndsItAndItsFramesGoOnAfterTheLast) {
    // Without an argument it runs until a key: typed ahead, the key is seen after the first frame.
    tools::MachineOptions options;
    options.program_folder = programs;
    options.dos_memory = pc98::memory_map::DosMemory::whole;
    auto m = tools::make_fresh_machine(options);
    m->dos().run_command("LUMO3D");
    m->keyboard().type(pc98::Key{0x34, ' '});
    const auto status = m->dos().run_command("DEMO");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 0);
    EXPECT_TRUE(m->keyboard().state().waiting.empty());
    EXPECT_FALSE(m->display().gdc().state().shown);
}

TEST(DemoProgram, WithoutTheResidentOrExpandedMemoryItSaysWhatIsMissing) {
    const DemoRun alone = run_demo(programs, "DEMO 3", false);
    EXPECT_EQ(alone.exit_code, 2);
    EXPECT_EQ(alone.console, "DEMO: LUMO3D is not resident: run LUMO3D first\r\n");
    const DemoRun no_ems = run_demo(programs, "DEMO 3", true, pc98::ExpandedMemoryPresence::absent);
    EXPECT_EQ(no_ems.exit_code, 3);
    EXPECT_EQ(no_ems.console, "DEMO: no expanded memory (EMS): DEMO keeps its textures there\r\n");
    const DemoRun few_pages = run_demo(programs, "DEMO 3", true, pc98::ExpandedMemoryPresence::installed, 2);
    EXPECT_EQ(few_pages.exit_code, 6);
    EXPECT_EQ(few_pages.console, "DEMO: not enough expanded memory for the textures\r\n");
    EXPECT_EQ(few_pages.ems_handles_left, 0u);
    for (const DemoRun* run : {&alone, &no_ems, &few_pages}) {
        EXPECT_TRUE(run->shown.empty());
        EXPECT_FALSE(run->graphics_left_on);
        EXPECT_TRUE(run->memory_returned);
    }
    for (const char* line : {"DEMO X", "DEMO 0", "DEMO 65536", "DEMO 3 4"}) {
        SCOPED_TRACE(line);
        const DemoRun bad = run_demo(programs, line);
        EXPECT_EQ(bad.exit_code, 1);
        EXPECT_EQ(bad.console, "DEMO: usage: DEMO [FRAMES], FRAMES from 1 to 65535 (without it, until a key)\r\n");
    }
}

std::vector<char> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each asset file spoilt in turn: DEMO names the file and the fault, and stops with nothing
// left behind: no graphics, no expanded memory, no memory.
TEST(DemoProgram, ItRefusesBadAssetFilesAndLeavesNothingBehind) {
    const fs::path folder = fs::temp_directory_path() / ("lumo3d-demo-assets-" + std::to_string(::getpid()));
    struct Case {
        const char* file;
        std::function<void(std::vector<char>&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"SCENE.L3M", [](auto& f) { f.resize(f.size() - 1); }, "SCENE.L3M: truncated"},
        {"SCENE.L3M", [](auto& f) { f.resize(50); }, "SCENE.L3M: truncated: shorter than its header"},
        {"SCENE.L3M", [](auto& f) { f[0] = 'X'; }, "SCENE.L3M: not a lumo3d asset file of this kind"},
        {"SCENE.L3M", [](auto& f) { f[8] = 2; },
         "SCENE.L3M: another version of the asset format: convert the scene again"},
        {"SCENE.L3M", [](auto& f) { f.push_back(0); }, "SCENE.L3M: longer than its header says"},
        {"SCENE.L3M", [](auto& f) { f[17] = 0x7F; }, "SCENE.L3M: a table lies outside the file"},
        {"SCENE.L3M", nullptr, "SCENE.L3M: not found (run lumo3d convert SCENE -o DIR and copy the files here)"},
        {"SCENE.L3T", [](auto& f) { f.resize(f.size() - 100); }, "SCENE.L3T: truncated"},
        {"SCENE.L3T", [](auto& f) { f[12] = 1; },
         "SCENE.L3T: its pages are not the pages the model file's textures take"},
        {"SCENE.L3P", [](auto& f) { f[16] = 16; }, "SCENE.L3P: a level above 15"},
        {"SCENE.L3P", [](auto& f) { f = std::vector<char>(f.begin(), f.begin() + 8); },
         "SCENE.L3P: truncated: shorter than its header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* name : {"LUMO3D.COM", "DEMO.COM", "SCENE.L3M", "SCENE.L3T", "SCENE.L3P"}) {
            fs::copy_file(programs / name, folder / name);
        }
        if (c.spoil) {
            std::vector<char> bytes = read_bytes(folder / c.file);
            c.spoil(bytes);
            std::ofstream(folder / c.file, std::ios::binary | std::ios::trunc)
                .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        } else {
            fs::remove(folder / c.file);
        }
        const DemoRun run = run_demo(folder, "DEMO 1");
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.console, std::string("DEMO: ") + c.message + "\r\n");
        EXPECT_TRUE(run.shown.empty());
        EXPECT_FALSE(run.graphics_left_on);
        EXPECT_EQ(run.ems_handles_left, 0u);
        EXPECT_TRUE(run.memory_returned);
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace lumo3d
