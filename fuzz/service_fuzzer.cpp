// Fuzzes the service through INT 7Ah on both residents at once: the input decodes to a
// sequence of calls (fuzz/call_sequence.hpp) played on a ServiceMachine, which compares the
// native resident with LUMO3D.COM after every call. A crash or a hang of either is a finding
// as it stands. A difference is one only if it is not a matter of layout: the same input is
// played again on two native residents that lie at different places in memory, and when
// those differ too (a block that points into the resident's own memory, say, reaches other
// bytes in each), the difference is dismissed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <vector>

#include "fuzz/call_sequence.hpp"

namespace {

using lumo3d::testing::ServiceMachine;

std::vector<std::string> differences_of(ServiceMachine::Partner partner, std::span<const std::uint8_t> input) {
    std::vector<std::string> differences;
    ServiceMachine machine(partner, [&](const std::string& d) { differences.push_back(d); });
    // LUMO3D_FUZZ_LOG=1 shows the calls an input makes, for reading a finding.
    lumo3d::fuzz::play_call_sequence(machine, input, std::getenv("LUMO3D_FUZZ_LOG") ? &std::cerr : nullptr);
    return differences;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    const std::vector<std::string> differences = differences_of(ServiceMachine::Partner::program, input);
    if (differences.empty() || !differences_of(ServiceMachine::Partner::moved_native, input).empty()) {
        return 0;
    }
    for (const std::string& d : differences) {
        std::fprintf(stderr, "%s\n", d.c_str());
    }
    std::abort();
}
