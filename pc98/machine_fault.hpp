#pragma once
// What ends a run of the machine abnormally. A MachineFault is a fault of the modelled
// computer (a call to an address with nothing behind it, a stack that runs out): it unwinds
// from the machine through whatever code was running and is reported by the host program.
// A MachineStop is whoever drives the machine asking it to stop (a Ctrl-C, a closed window,
// enough refreshes seen): it unwinds the same way, and the host knows it asked for it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumo3d::pc98 {

class MachineFault : public std::runtime_error {
public:
    explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

// The x86 processor ran out of its instruction budget: the host program that set the budget
// can tell its user how to raise it.
class InstructionBudgetExhausted : public MachineFault {
public:
    InstructionBudgetExhausted(const std::string& what, std::uint64_t budget) : MachineFault(what), m_budget(budget) {}
    std::uint64_t budget() const { return m_budget; }

private:
    std::uint64_t m_budget;
};

class MachineStop : public std::runtime_error {
public:
    explicit MachineStop(const std::string& why = "stopped") : std::runtime_error(why) {}
};

}  // namespace lumo3d::pc98
