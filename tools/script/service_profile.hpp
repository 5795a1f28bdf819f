#pragma once
// lumo3d run --profile: the x86 instructions of each service call a script makes (`call FN`)
// and the clocks an 80386 would take for them (pc98/cycle_estimate.hpp), for the service as
// LUMO3D.COM runs it on the machine's x86 processor. Native code counts nothing: a call that
// the native resident answers shows no instructions.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/cycle_estimate.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::tools::script {

// The name of service function `number` as the service's function enum has it; "unknown" for
// a number without an operation.
std::string service_function_name(std::uint16_t number);

class ServiceProfile {
public:
    struct Call {
        std::size_t line = 0;
        std::uint16_t function = 0;
        std::uint64_t instructions = 0;
        std::uint64_t clocks = 0;
    };

    // `machine` must have an x86 processor.
    explicit ServiceProfile(pc98::Machine& machine);

    // Runs `call` (service function `function`, from script line `line`), counting it. A call
    // that ends the script (a program exit, a fault) is counted up to where it ended.
    void measure(std::size_t line, std::uint16_t function, const std::function<void()>& call);

    const std::vector<Call>& calls() const { return m_calls; }

    // The table: a line per call, then the total.
    void print(std::ostream& out) const;

private:
    pc98::InstructionCounting& m_counting;
    pc98::CycleEstimate m_estimate;
    std::vector<Call> m_calls;
};

}  // namespace lumo3d::tools::script
