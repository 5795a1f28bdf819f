// DEMO.COM on the machine: its frames against `lumo3d render` of the same scene, and its refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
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

std::uint32_t get32(const std::vector<char>& f, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v |= std::uint32_t{static_cast<std::uint8_t>(f[at + i])} << (8 * i);
    }
    return v;
}

void put16(std::vector<char>& f, std::size_t at, std::uint16_t v) {
    f[at] = static_cast<char>(v);
    f[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::vector<char>& f, std::size_t at, std::uint32_t v) {
    put16(f, at, static_cast<std::uint16_t>(v));
    put16(f, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// What `lumo3d convert --check DIR` says on standard error, and its exit status.
std::pair<int, std::string> convert_check(const fs::path& folder) {
    const std::string command =
        std::string(testing::build_folder) + "/lumo3d convert --check '" + folder.string() + "' 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string said;
    char chunk[256];
    while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        said += chunk;
    }
    const int status = pipe != nullptr ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

// A copy of the demonstration's programs and files in a folder of its own, removed at the end.
class DemoFolder {
public:
    explicit DemoFolder(const std::string& name, bool with_lumo3d = true)
        : m_folder(fs::temp_directory_path() / ("lumo3d-demo-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        for (const char* file : {"LUMO3D.COM", "DEMO.COM", "SCENE.L3M", "SCENE.L3T", "SCENE.L3P"}) {
            if (with_lumo3d || std::string(file) != "LUMO3D.COM") {
                fs::copy_file(programs / file, m_folder / file);
            }
        }
    }
    ~DemoFolder() { fs::remove_all(m_folder); }
    DemoFolder(const DemoFolder&) = delete;
    DemoFolder& operator=(const DemoFolder&) = delete;
    const fs::path& path() const { return m_folder; }
    void rewrite(const char* file, const std::vector<char>& bytes) const {
        std::ofstream(m_folder / file, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path m_folder;
};

// Model files that `lumo3d convert --check` once took and that made DEMO divide by zero (and
// lose its expanded memory), or LUMO3D.COM write over itself, and others of their kind: DEMO
// and the check follow one set of rules, so both refuse each, for the same reason, and DEMO
// leaves nothing behind.
TEST(DemoProgram, ItAndConvertCheckRefuseTheSameModelFilesForTheSameReason) {
    const std::vector<char> original = read_bytes(programs / "SCENE.L3M");
    const std::uint32_t image = get32(original, 16);
    const std::uint32_t relocations = get32(original, 28);
    const std::uint32_t relocation_count = get32(original, 32);
    const std::uint32_t node_table = get32(original, 36);
    const std::uint32_t scene = get32(original, 52);
    const std::uint32_t environment = get32(original, 56);
    const auto node = [&](std::size_t i) { return get32(original, node_table + 4 * i); };
    // Where a far pointer of the records leads (segments are relative to the image's start).
    const auto target = [&](std::uint32_t at) {
        const std::uint32_t pointer = get32(original, image + at);
        return (pointer >> 16) * 16 + (pointer & 0xFFFF);
    };
    std::uint32_t drawn = node(0);  // a node with a first model
    for (std::size_t i = 0; get32(original, image + drawn + 96) == 0xFFFFFFFF; ++i) {
        drawn = node(i + 1);
    }
    std::uint32_t parent = node(0);  // a node with a child
    for (std::size_t i = 0; static_cast<std::int16_t>(get32(original, image + parent + 126)) < 0; ++i) {
        parent = node(i + 1);
    }
    const std::uint32_t model = target(drawn + 96);
    const std::uint32_t polygons = target(model + 14);
    using Spoil = std::function<void(std::vector<char>&)>;
    const std::pair<Spoil, const char*> cases[] = {
        {[](auto& f) { put16(f, 68, 0), put16(f, 66, 0); },
         "its near distance and depth offset make the projection divide by zero or less"},
        {[](auto& f) { put16(f, 68, 0xFFFF), put16(f, 66, 0); },
         "its near distance and depth offset make the projection divide by zero or less"},
        {[&](auto& f) { put32(f, 32, relocation_count / 2); }, "a far pointer leads outside the records"},
        {[](auto& f) { put32(f, 28, 40); }, "a table lies outside the file"},
        {[&](auto& f) { put32(f, 56, scene); }, "a far pointer leads outside the records"},
        {[](auto& f) { put32(f, 56, 0); }, "a far pointer leads outside the records"},
        {[](auto& f) { put32(f, 20, 0); }, "a far pointer to relocate lies outside the records"},
        {[&](auto& f) { put32(f, relocations + 4, get32(f, relocations)); },
         "the far pointers to relocate are not in order, 4 bytes apart at least"},
        {[&](auto& f) {
             const std::uint32_t first = get32(f, relocations);
             put32(f, relocations, get32(f, relocations + 4));
             put32(f, relocations + 4, first);
         },
         "the far pointers to relocate are not in order, 4 bytes apart at least"},
        {[&](auto& f) { put16(f, image + environment + 46 + 2, static_cast<std::uint16_t>(node(0) / 16)); },
         "the records overlap what the service or the program writes"},
        {[&](auto& f) { put16(f, image + node(0) + 94, 5); }, "a node has more than 3 models"},
        {[&](auto& f) { put32(f, node_table + 4, node(0)); }, "the node table lists a node twice"},
        {[&](auto& f) { put16(f, image + polygons + 3, 30000); }, "a polygon names a vertex its model does not have"},
        {[&](auto& f) { put32(f, image + model, 0); }, "a vertex lies outside its model's radius"},
        {[&](auto& f) { put16(f, image + parent + 128 + 2, static_cast<std::uint16_t>(scene / 16)); },
         "the scene reaches a node that is not in the node table"},
    };
    for (const auto& [spoil, message] : cases) {
        SCOPED_TRACE(message);
        const DemoFolder folder("rules");
        std::vector<char> bytes = original;
        spoil(bytes);
        folder.rewrite("SCENE.L3M", bytes);
        const DemoRun run = run_demo(folder.path(), "DEMO 1");
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.console, std::string("DEMO: SCENE.L3M: ") + message + "\r\n");
        EXPECT_TRUE(run.shown.empty());
        EXPECT_FALSE(run.graphics_left_on);
        EXPECT_EQ(run.ems_handles_left, 0u);
        EXPECT_EQ(run.ems_free_pages_lost, 0u);
        EXPECT_TRUE(run.memory_returned);
        const auto [status, said] = convert_check(folder.path());
        EXPECT_EQ(status, 1);
        EXPECT_EQ(said, "lumo3d convert: " + (folder.path() / "SCENE.L3M").string() + ": " + message + "\n");
    }
}

// A divide error in a service call, whatever its cause, ends DEMO through its own handler: the
// graphics off, the expanded memory and the memory given back, vector 0 as it was. (The native
// resident's second render raises it here, as a division by zero in the service would.)
TEST(DemoProgram, ADivideErrorInTheServiceEndsItWithNothingLeftBehind) {
    const DemoFolder folder("divide", false);
    tools::MachineOptions options;
    options.program_folder = folder.path();
    options.dos_memory = pc98::memory_map::DosMemory::whole;
    auto machine = tools::make_fresh_machine(options);
    pc98::Machine& m = *machine;
    ASSERT_TRUE(m.dos().run_command("LUMO3D").has_value());
    const pc98::FarPtr service = m.vector(0x7A);
    const pc98::FarPtr dos_divide = m.vector(0x00);
    const std::uint16_t free_pages = m.expanded_memory().state().free_pages;
    const std::uint16_t largest = largest_block(m);
    int renders = 0;
    m.set_vector(0x7A, m.add_system_routine({"divides", pc98::ReturnBy::iret, pc98::RoutineRole::program,
                                             [&](pc98::Machine& machine_now) {
                                                 if (machine_now.cpu().ax == 0 && ++renders == 2) {
                                                     machine_now.raise_divide_error();
                                                 }
                                                 machine_now.routines().find(service.linear())->body(machine_now);
                                             }}));
    const std::uint64_t before = m.console().written();
    const auto status = m.dos().run_command("DEMO 5");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code, 7);
    const std::vector<std::uint8_t> said = m.console().bytes_since(before);
    const std::string text(said.begin(), said.end());
    EXPECT_NE(text.find("DEMO: divide overflow: the scene's records made the service divide by zero\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(renders, 2);
    EXPECT_FALSE(m.display().gdc().state().shown);
    EXPECT_EQ(m.expanded_memory().state().free_pages, free_pages);
    EXPECT_EQ(largest_block(m), largest);
    EXPECT_EQ(m.vector(0x00), dos_divide);
}

}  // namespace
}  // namespace lumo3d
