#pragma once
// The only way service code reaches the machine. `Platform` is a type fixed by the build: the
// host backend runs on the machine model of pc98/, the DOS backend on a real 386 PC-98. Every
// service function takes it explicitly; there is no hidden global machine.
//
// What a backend provides, with the same names in both:
//   far memory     peek8/16/32, peek_far, poke8/16/32, poke_far, fill (offsets wrap at 64 KB),
//                  span(start, bytes): a FarSpan with load8/16/32 and store8/16/32 at offsets
//                  from its start, direct where the memory allows, for hot loops
//   ports          out8, out16, disable_interrupts, enable_interrupts, interrupts_enabled
//   interrupts     int86(n, registers)
//   far calls      far_call(routine), far_call(routine, first, second), routine_address
//   arithmetic     idiv32 / udiv32: a zero divisor or a quotient that does not fit raises the
//                  divide error (INT 0), as the 386's IDIV and DIV do
//   stack          reserve_stack / release_stack / stack_pointer (see StackFrame)
//   state          state(): the one ServiceState, in the service's data segment;
//                  data_segment(), resident_data(), stack_segment() of this copy

#include "lumo3d_platform_backend.hpp"
#include "pc98/address.hpp"
#include "pc98/registers.hpp"

namespace lumo3d {

using pc98::FarPtr;
using pc98::Registers;

// Space for one level of a routine's frame on the caller's stack, for as long as it lives.
// `cause`, when given, says what a stack that runs out here means (the host reports it).
class StackFrame {
public:
    StackFrame(Platform& p, std::uint16_t bytes, const char* cause = nullptr) : m_platform(p), m_bytes(bytes) {
        p.reserve_stack(bytes, cause);
        m_address = p.stack_pointer();
    }
    ~StackFrame() { m_platform.release_stack(m_bytes); }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // The frame's first byte, for a record that a routine hands on by far pointer.
    FarPtr address() const { return m_address; }

private:
    Platform& m_platform;
    std::uint16_t m_bytes;
    FarPtr m_address;
};

}  // namespace lumo3d
