#pragma once
// The only way service code reaches the machine. `Platform` is a type fixed by the build: the
// host backend runs on the machine model of pc98/, the DOS backend on a real 386 PC-98. Every
// service function takes it explicitly; there is no hidden global machine.
//
// What a backend provides, with the same names in both:
//   far memory     peek8/16/32, peek_far, poke8/16/32, poke_far, fill (offsets wrap at 64 KB)
//   ports          out8, out16, disable_interrupts, enable_interrupts
//   interrupts     int86(n, registers)
//   far calls      far_call(routine), far_call(routine, first, second), routine_address
//   arithmetic     idiv32 / udiv32: a zero divisor or a quotient that does not fit raises the
//                  divide error (INT 0), as the 386's IDIV and DIV do
//   stack          reserve_stack / release_stack (see StackFrame); stack_pointer(), the far
//                  address of the stack's top, so that the bytes a routine has just reserved
//                  can hold a record it hands on by far pointer (see StackRecord)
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
    }
    ~StackFrame() { m_platform.release_stack(m_bytes); }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

private:
    Platform& m_platform;
    std::uint16_t m_bytes;
};

// A routine's local record in machine memory: `bytes` of its frame on the stack, at at(), for
// as long as it lives. Records the service passes on by far pointer (the outline polygon
// dispatch builds for the fillers) live in one.
class StackRecord {
public:
    StackRecord(Platform& p, std::uint16_t bytes) : m_frame(p, bytes), m_at(p.stack_pointer()) {}
    FarPtr at() const { return m_at; }

private:
    StackFrame m_frame;
    FarPtr m_at;
};

}  // namespace lumo3d
