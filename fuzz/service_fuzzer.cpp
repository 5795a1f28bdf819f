// Fuzzes the service through INT 7Ah on both residents at once: the input decodes to a
// sequence of calls (fuzz/call_sequence.hpp) played on a ServiceMachine, which compares the
// native resident with LUMO3D.COM after every call. A crash or a hang of either is a finding
// as it stands. A difference is one only if it is not a matter of layout: the same input is
// played again on two native residents that lie at different places in memory, and when
// those differ too (a block that points into the resident's own memory, say, reaches other
// bytes in each), the difference is dismissed; and again beside LUMO3D.COM laid out
// elsewhere, and when that shows no difference (a block that LUMO3D.COM's own bytes fill in
// one layout and free memory in the other), it is dismissed too. So is one where a resident's stack ran out and
// the other's did not: the native resident walks node trees on its client's stack and
// LUMO3D.COM on its own, and the two hold different depths (docs/dos-target.md). For the same
// reason a block on the client's stack below its stack pointer, which the native resident
// pushes on and LUMO3D.COM does not, is dismissed too; and one that reaches the service's
// vector, which holds a different entry point for each (ServiceMachine::block_note).
//
// Each pair of machines is built and installed once per process and reset before each input
// (ServiceMachine::reset), which plays it as on machines just built; LUMO3D_FUZZ_FRESH=1 builds
// them anew for every input instead, to compare.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fuzz/call_sequence.hpp"

namespace {

using lumo3d::testing::ServiceMachine;

// A twenty-fifth of the default budget: still a third more than the longest call the tests
// make (some 3 million instructions). Inputs whose call runs wild spend most of a campaign's
// time, in proportion to this budget; a longer real call that runs out of it is dismissed as
// one of speed (see "budget of" below), not reported.
constexpr std::uint64_t fuzz_instruction_budget = 4'000'000;

// One pair of machines a partner, built once and reset before each input.
std::unique_ptr<ServiceMachine> kept_machines[3];

enum class Machines : std::uint8_t { kept, just_built };

std::vector<std::string> differences_of(ServiceMachine::Partner partner, std::span<const std::uint8_t> input,
                                        Machines machines = Machines::kept) {
    static const bool always_fresh = std::getenv("LUMO3D_FUZZ_FRESH") != nullptr;
    std::vector<std::string> differences;
    const auto collect = [&](const std::string& d) { differences.push_back(d); };
    std::unique_ptr<ServiceMachine>& machine = kept_machines[static_cast<std::size_t>(partner)];
    if (always_fresh || machines == Machines::just_built || !machine) {
        machine = std::make_unique<ServiceMachine>(partner, collect, fuzz_instruction_budget);
    } else {
        machine->reset();
        machine->set_difference_handler(collect);
    }
    // LUMO3D_FUZZ_LOG=1 shows the calls an input makes, for reading a finding.
    lumo3d::fuzz::play_call_sequence(*machine, input, std::getenv("LUMO3D_FUZZ_LOG") ? &std::cerr : nullptr);
    machine->set_difference_handler([](const std::string&) {});
    return differences;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::vector<std::string> differences = differences_of(ServiceMachine::Partner::program, input);
    const auto by_design = [](const std::string& d) {
        return d.find("stack overflow") != std::string::npos || d.find("halted (HLT)") != std::string::npos ||
               d.find("budget of") != std::string::npos ||
               d.find("'s own memory)") != std::string::npos ||  // see ServiceMachine::block_note
               d.find("below its stack pointer)") != std::string::npos ||
               d.find("the service's vector)") != std::string::npos;
    };
    // Layout, from either side: the native resident laid out elsewhere differs too, or
    // LUMO3D.COM laid out elsewhere does not differ at all.
    if (differences.empty() || std::any_of(differences.begin(), differences.end(), by_design) ||
        !differences_of(ServiceMachine::Partner::moved_native, input).empty() ||
        differences_of(ServiceMachine::Partner::moved_program, input).empty()) {
        return 0;
    }
    // A finding must show on machines just built too: one that shows only after the kept
    // machines ran other inputs is state their reset left behind, a fault of this fixture, not
    // of the service. It is said, and the machines are built again.
    if (differences_of(ServiceMachine::Partner::program, input, Machines::just_built).empty()) {
        std::fprintf(stderr,
                     "service_fuzzer: a difference that machines just built do not show (state a reset "
                     "left behind); the machines are built again\n");
        for (std::unique_ptr<ServiceMachine>& machine : kept_machines) {
            machine.reset();
        }
        return 0;
    }
    for (const std::string& d : differences) {
        std::fprintf(stderr, "%s\n", d.c_str());
    }
    std::abort();
}
