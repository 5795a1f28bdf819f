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
//   stack          reserve_stack / release_stack (see StackFrame), at most
//                  max_recursion_levels of them at a time; reserve_record / release_record (see
//                  StackRecord)
//   state          state(): the one ServiceState, in the service's data segment;
//                  data_segment(), resident_data(), stack_segment() of this copy

// The backend, picked by the include path the build gives the compiler: the host build
// (lumo3d_service in CMakeLists.txt) finds platform/host/lumo3d_platform_backend.hpp, the machine
// model; the 16-bit build of LUMO3D.COM (resident/dos/CMakeLists.txt) finds
// platform/dos/lumo3d_platform_backend.hpp, inline assembly for a real 386. Both define
// `Platform` with the members above; no other file includes a backend (tests/layers checks).
#include "lumo3d_platform_backend.hpp"

#include "pc98/address.hpp"
#include "pc98/registers.hpp"
#include "platform/recursion_limit.hpp"

namespace lumo3d {

using pc98::FarPtr;
using pc98::Registers;

// One level of a recursive routine (a walk over the client's node tree): it spends `bytes`
// of the stack while it lives. The host build takes them from the caller's stack in the
// machine, where a stack that runs out is a machine fault naming `cause`; the 16-bit build's
// levels spend their real frames, and it checks that the next one still fits. A level beyond
// max_recursion_levels is a machine fault in both.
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

// A record of `bytes` in far memory on the service's stack, for as long as it lives: a
// routine builds it there and hands it on by far pointer (a strip given to a polygon filler,
// which may call the service again and gets a record of its own below). The host takes it
// from the caller's stack; the 16-bit build from an area of its own stack.
class StackRecord {
public:
    StackRecord(Platform& p, std::uint16_t bytes) : m_platform(p), m_bytes(bytes), m_address(p.reserve_record(bytes)) {}
    ~StackRecord() { m_platform.release_record(m_bytes); }
    StackRecord(const StackRecord&) = delete;
    StackRecord& operator=(const StackRecord&) = delete;

    FarPtr address() const { return m_address; }

private:
    Platform& m_platform;
    std::uint16_t m_bytes;
    FarPtr m_address;
};

}  // namespace lumo3d
