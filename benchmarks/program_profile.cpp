// Where LUMO3D.COM's frame goes: the 576-triangle torus frame (functions 101 + 50 + 0 + 100) on
// the machine's x86 processor, its instructions and estimated 80386 clocks by routine of the
// program, the routines found in the symbols of the linked program (lumo3d.elf beside
// LUMO3D.COM). Not a benchmark of time: the counts are the same every run.
//
//   program_profile [--textured] [--fineness N] [--top N]

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/torus_scene.hpp"
#include "generated/lumo3d_com_layout.hpp"
#include "pc98/cycle_estimate.hpp"
#include "pc98/x86_processor.hpp"

namespace {

using lumo3d::benchmarks::Build;
using lumo3d::benchmarks::Surface;
using lumo3d::benchmarks::TorusScene;

struct Routine {
    std::uint32_t start = 0;
    std::string name;
};

// The program's routines by code offset, from nm on the linked program.
std::vector<Routine> program_routines() {
    const std::string command = std::string("nm -C --defined-only ") + lumo3d::dos_program::folder + "/lumo3d.elf";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run nm");
    }
    std::vector<Routine> routines;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char* end = nullptr;
        const unsigned long address = std::strtoul(line, &end, 16);
        if (end == nullptr || end[0] != ' ' || (end[1] != 't' && end[1] != 'T') || end[2] != ' ') {
            continue;
        }
        std::string name(end + 3);
        name.erase(name.find_last_not_of("\r\n") + 1);
        for (auto anonymous = name.find("(anonymous namespace)::"); anonymous != std::string::npos;
             anonymous = name.find("(anonymous namespace)::")) {
            name.erase(anonymous, 23);
        }
        if (const auto bracket = name.find('('); bracket != std::string::npos) {
            name.erase(bracket);
        }
        // A local label of an assembly routine counts to the routine.
        if (const auto dot = name.find('.');
            dot != std::string::npos && dot > 0 && name.find("::") == std::string::npos) {
            name.erase(dot);
        }
        routines.push_back({static_cast<std::uint32_t>(address), name});
    }
    pclose(pipe);
    std::sort(routines.begin(), routines.end(), [](const Routine& a, const Routine& b) { return a.start < b.start; });
    return routines;
}

}  // namespace

int main(int argc, char** argv) {
    Surface surface = Surface::flat;
    int fineness = 1;
    std::size_t top = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--textured") {
            surface = Surface::textured;
        } else if (arg == "--fineness" && i + 1 < argc) {
            fineness = std::atoi(argv[++i]);
        } else if (arg == "--top" && i + 1 < argc) {
            top = static_cast<std::size_t>(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: program_profile [--textured] [--fineness N] [--top N]\n");
            return 2;
        }
    }
    const std::vector<Routine> routines = program_routines();
    TorusScene scene(Build::program, surface, fineness);
    scene.frame();  // once before, as every later frame finds the machine
    auto& machine = scene.machine();
    const std::uint32_t code_base =
        static_cast<std::uint32_t>(machine.memory().read16(lumo3d::pc98::FarPtr::at(0, 0x7A * 4 + 2))) * 16;
    lumo3d::pc98::CycleEstimate estimate(machine.memory());
    struct Cost {
        std::uint64_t instructions = 0, clocks = 0;
    };
    std::map<std::string, Cost> costs;
    std::string pending;
    std::uint64_t before = 0;
    const auto routine_at = [&](std::uint32_t linear) -> std::string {
        const std::uint32_t offset = linear - code_base;
        auto it = std::upper_bound(routines.begin(), routines.end(), offset,
                                   [](std::uint32_t o, const Routine& r) { return o < r.start; });
        return it == routines.begin() || linear < code_base ? std::string("(outside the program)")
                                                            : std::prev(it)->name;
    };
    auto& counting = *lumo3d::pc98::instruction_counting(machine);
    counting.start_counting([&](lumo3d::pc98::LinearAddress at, std::uint32_t length, bool again) {
        estimate.see(at, length, again);
        if (!pending.empty()) {
            costs[pending].clocks += estimate.clocks() - before;
        }
        before = estimate.clocks();
        pending = routine_at(at.value);
        if (!again) {
            ++costs[pending].instructions;
        }
    });
    scene.frame();
    counting.stop_counting();
    estimate.finish();
    costs[pending].clocks += estimate.clocks() - before;
    std::vector<std::pair<std::string, Cost>> sorted(costs.begin(), costs.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.clocks > b.second.clocks; });
    std::printf("frame: %llu instructions, %llu clocks\n", static_cast<unsigned long long>(counting.instructions()),
                static_cast<unsigned long long>(estimate.clocks()));
    std::printf("%12s %12s  %s\n", "instructions", "clocks", "routine");
    for (std::size_t i = 0; i < sorted.size() && i < top; ++i) {
        std::printf("%12llu %12llu  %s\n", static_cast<unsigned long long>(sorted[i].second.instructions),
                    static_cast<unsigned long long>(sorted[i].second.clocks), sorted[i].first.c_str());
    }
    return 0;
}
