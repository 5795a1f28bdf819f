// The x86 processor's entry points in a build without it (LUMO3D_X86_PROCESSOR off, as the web
// build is): a machine runs native routines only, and asking for the processor is a fault that
// says so rather than a link error in every program that could ask.

#include "pc98/machine_fault.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::pc98 {

void install_x86_processor(Machine&, std::uint64_t) {
    throw MachineFault(
        "this build of lumo3d has no x86 processor: it runs the native resident only, not x86 "
        "programs such as LUMO3D.COM");
}

InstructionCounting* instruction_counting(Machine&) {
    return nullptr;
}

}  // namespace lumo3d::pc98
