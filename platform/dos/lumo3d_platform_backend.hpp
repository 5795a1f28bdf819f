#pragma once
// DOS backend of the platform layer: the service as a real-mode program on a 386 PC-98, built
// with g++ -m16. Far memory is reached through FS (ES for block stores), ports with IN/OUT,
// software interrupts with INT, hooks and client routines with CALL FAR, and the divisions are
// the 386's IDIV and DIV, which raise the divide error (INT 0) themselves.
//
// What the C++ code of the program may assume, and the entry code guarantees: CS is the
// program's code segment; DS = ES = SS is its data segment, where its globals and its own stack
// live; DF is clear; the high half of ESP is zero. Far accesses wrap at 64 KB within their
// segment, as the host's do: a word or doubleword that would straddle offset FFFFh is taken a
// byte at a time rather than faulting as a 386 would.

#include <cstddef>
#include <cstdint>

#include "pc98/address.hpp"
#include "pc98/registers.hpp"
#include "platform/memory_range.hpp"
#include "platform/recursion_limit.hpp"
#include "platform/routine.hpp"

namespace lumo3d {

struct ServiceState;

// The program's own routines, in its code segment (assembly, resident/dos/). The parts of the
// backend that live in the program (the state, the record, the stack) are in
// resident/dos/resident_program.cpp.
extern "C" {
void lumo3d_service_entry();
void lumo3d_draw_object_entry();
void lumo3d_draw_object_outlines_entry();
void lumo3d_fill_flat_polygon_entry();
void lumo3d_draw_plane_polygon_outline_entry();

// INT n with the registers of `regs`, which receives what the routine returned (flags too).
[[gnu::regparm(0)]] void lumo3d_int86(std::uint32_t vector, pc98::Registers* regs);
// CALL FAR to a routine that may change AX, BX, CX, DX, ES, FS, GS and the high halves of
// the 32-bit registers (the client routine convention); the filler form pushes two far
// pointers, the first last, and removes them after the return.
[[gnu::regparm(0)]] void lumo3d_far_call(pc98::FarPtr routine);
[[gnu::regparm(0)]] void lumo3d_far_call_with_pointers(pc98::FarPtr routine, pc98::FarPtr first, pc98::FarPtr second);
}

namespace platform {

static_assert(offsetof(pc98::Registers, ax) == 0 && offsetof(pc98::Registers, bx) == 2 &&
                  offsetof(pc98::Registers, cx) == 4 && offsetof(pc98::Registers, dx) == 6 &&
                  offsetof(pc98::Registers, si) == 8 && offsetof(pc98::Registers, di) == 10 &&
                  offsetof(pc98::Registers, bp) == 12 && offsetof(pc98::Registers, ds) == 16 &&
                  offsetof(pc98::Registers, es) == 18 && offsetof(pc98::Registers, flags) == 30,
              "lumo3d_int86 (platform/dos/far_calls.asm) reads and writes the registers at these offsets");

class DosPlatform;

// A run of far memory that a loop walks with 16-bit offsets from its start, wrapping within
// the segment. On the real machine every access is direct. A run that stays inside its
// segment (the usual case, known when the span is made) is a plain FS: access at offset
// start + i; one that wraps goes through peek and poke, which take a value that straddles
// offset FFFFh a byte at a time. A load says nothing of the memory it reads: it stays in
// order with every other access to far memory (all are volatile), and service code reaches
// far memory in no other way, so the compiler may keep what it holds in registers across it.
class DosFarSpan {
public:
    // An access of a span known to stay inside its segment (inside()) may skip the check.
    enum class Wrap : bool { checked, none };

    DosFarSpan(DosPlatform& p, pc98::FarPtr start, std::uint32_t bytes)
        : m_p(p), m_start(start), m_inside(static_cast<std::uint32_t>(start.offset) + bytes <= 0x10000u) {}

    static constexpr bool direct() { return true; }
    bool inside() const { return m_inside; }
    // There are no host bytes on the real machine: a loop that walks a host span's bytes
    // itself takes the span's accesses here.
    static constexpr std::uint8_t* host() { return nullptr; }
    [[gnu::always_inline]] std::uint8_t load8(std::uint32_t i) const;
    template <Wrap W = Wrap::checked>
    [[gnu::always_inline]] std::uint16_t load16(std::uint32_t i) const;
    template <Wrap W = Wrap::checked>
    [[gnu::always_inline]] std::uint32_t load32(std::uint32_t i) const;
    [[gnu::always_inline]] void store8(std::uint32_t i, std::uint8_t v);
    template <Wrap W = Wrap::checked>
    [[gnu::always_inline]] void store16(std::uint32_t i, std::uint16_t v);
    template <Wrap W = Wrap::checked>
    [[gnu::always_inline]] void store32(std::uint32_t i, std::uint32_t v);

private:
    std::uint32_t at(std::uint32_t i) const { return static_cast<std::uint16_t>(m_start.offset + i); }
    // The same for a span inside its segment, where it needs no cut to 16 bits: the compiler
    // may then fold a constant index into the address.
    std::uint32_t inside_at(std::uint32_t i) const { return static_cast<std::uint32_t>(m_start.offset) + i; }

    DosPlatform& m_p;
    pc98::FarPtr m_start;
    bool m_inside;
};

class DosPlatform {
public:
    std::uint8_t peek8(pc98::FarPtr p) const {
        std::uint8_t v;
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(p.segment), "r"(offset(p)) : "memory");
        return v;
    }
    std::uint16_t peek16(pc98::FarPtr p) const {
        if (p.offset > 0xFFFE) {
            return static_cast<std::uint16_t>(peek8(p) | peek8(p + 1) << 8);
        }
        std::uint16_t v;
        asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "r"(p.segment), "r"(offset(p)) : "memory");
        return v;
    }
    std::uint32_t peek32(pc98::FarPtr p) const {
        if (p.offset > 0xFFFC) {
            return peek16(p) | static_cast<std::uint32_t>(peek16(p + 2)) << 16;
        }
        std::uint32_t v;
        asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%2), %0" : "=r"(v) : "r"(p.segment), "r"(offset(p)) : "memory");
        return v;
    }
    pc98::FarPtr peek_far(pc98::FarPtr p) const { return pc98::FarPtr::from_u32(peek32(p)); }

    void poke8(pc98::FarPtr p, std::uint8_t v) {
        asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "r"(p.segment), "r"(offset(p)), "q"(v) : "memory");
    }
    void poke16(pc98::FarPtr p, std::uint16_t v) {
        if (p.offset > 0xFFFE) {
            poke8(p, static_cast<std::uint8_t>(v));
            poke8(p + 1, static_cast<std::uint8_t>(v >> 8));
            return;
        }
        asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)" : : "r"(p.segment), "r"(offset(p)), "r"(v) : "memory");
    }
    void poke32(pc98::FarPtr p, std::uint32_t v) {
        if (p.offset > 0xFFFC) {
            poke16(p, static_cast<std::uint16_t>(v));
            poke16(p + 2, static_cast<std::uint16_t>(v >> 16));
            return;
        }
        asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%1)" : : "r"(p.segment), "r"(offset(p)), "r"(v) : "memory");
    }
    void poke_far(pc98::FarPtr p, pc98::FarPtr v) { poke32(p, v.as_u32()); }

    // A block store of `count` bytes, offsets wrapping within the segment: up to the segment's
    // end at a time, REP STOSD through ES between the few bytes that align it. ES is the data
    // segment again afterwards.
    [[gnu::noinline]] void fill(pc98::FarPtr start, std::uint32_t count, std::uint8_t value) {
        const std::uint32_t pattern = value * 0x01010101u;
        while (count > 0) {
            const std::uint32_t to_end = 0x10000u - start.offset;
            const std::uint32_t piece = count < to_end ? count : to_end;
            std::uint32_t destination = start.offset;
            std::uint32_t head = (0u - destination) & 3u;
            head = head < piece ? head : piece;
            std::uint32_t dwords = (piece - head) / 4;
            std::uint32_t tail = (piece - head) & 3u;
            asm volatile(
                "pushw %%es\n\tmovw %w3, %%es\n\trep stosb\n\tmovl %4, %%ecx\n\trep stosl\n\tmovl %5, "
                "%%ecx\n\trep stosb\n\tpopw %%es"
                : "+D"(destination), "+c"(head)
                : "a"(pattern), "r"(start.segment), "r"(dwords), "r"(tail)
                : "memory");
            start += piece;
            count -= piece;
        }
    }

    DosFarSpan span(pc98::FarPtr start, std::uint32_t bytes) { return DosFarSpan(*this, start, bytes); }

    // Hot routines of the service come in assembly here (each folder's dos/*.asm), in place of
    // their C++ twins, which the host build runs.
    static constexpr bool kernels_in_assembly = true;

    void out8(std::uint16_t port, std::uint8_t value) { asm volatile("outb %b0, %w1" : : "a"(value), "d"(port)); }
    void out16(std::uint16_t port, std::uint16_t value) { asm volatile("outw %w0, %w1" : : "a"(value), "d"(port)); }
    void disable_interrupts() { asm volatile("cli" : : : "memory"); }
    void enable_interrupts() { asm volatile("sti" : : : "memory"); }
    bool interrupts_enabled() const {
        std::uint16_t flags;
        asm volatile("pushfw\n\tpopw %0" : "=r"(flags));
        return (flags & pc98::flag::interrupt) != 0;
    }

    void int86(std::uint8_t n, pc98::Registers& regs) { lumo3d_int86(n, &regs); }

    void far_call(pc98::FarPtr routine) { lumo3d_far_call(routine); }
    void far_call(pc98::FarPtr routine, pc98::FarPtr first, pc98::FarPtr second) {
        lumo3d_far_call_with_pointers(routine, first, second);
    }
    pc98::FarPtr routine_address(Routine r) const {
        using Entry = void (*)();
        constexpr Entry entries[routine_count] = {&lumo3d_service_entry, &lumo3d_draw_object_entry,
                                                  &lumo3d_draw_object_outlines_entry, &lumo3d_fill_flat_polygon_entry,
                                                  &lumo3d_draw_plane_polygon_outline_entry};
        const Entry entry = entries[static_cast<std::uint8_t>(r)];
        return pc98::FarPtr::at(code_segment(), static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(entry)));
    }

    std::int32_t idiv32(std::int32_t dividend, std::int32_t divisor) {
        std::int32_t quotient;
        asm volatile("cltd\n\tidivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx", "cc");
        return quotient;
    }
    std::uint32_t udiv32(std::uint32_t dividend, std::uint32_t divisor) {
        std::uint32_t quotient;
        asm volatile("xorl %%edx, %%edx\n\tdivl %2" : "=a"(quotient) : "a"(dividend), "r"(divisor) : "edx", "cc");
        return quotient;
    }

    // The service runs on its own stack, which the compiler's frames use directly: a level of
    // a recursion needs no bookkeeping, only a check that the stack still holds it. A level
    // that would not fit stops the machine (CLI, HLT) rather than let the stack run down into
    // the service's data.
    // The cause is the native resident's to report; LUMO3D.COM halts without a word, so it is
    // dropped here, before a call, and its text stays out of the program.
    void reserve_stack(std::uint16_t bytes, const char* = nullptr) { reserve_stack_level(bytes); }
    void reserve_stack_level(std::uint16_t bytes);
    void release_stack(std::uint16_t) { --m_levels; }
    // Records on the stack come from an area of the service's stack of their own.
    pc98::FarPtr reserve_record(std::uint16_t bytes);
    void release_record(std::uint16_t bytes);
    // Whether the stack still holds `bytes` of locals below the current frame, with the room a
    // service call needs beyond them.
    bool stack_holds(std::uint32_t bytes) const;
    // The program's memory, from its PSP to the top of its stack: where its stack, its records
    // and its state lie, which client memory should not overlap.
    MemoryRange own_memory() const;

    ServiceState& state();
    std::uint16_t data_segment() const {
        std::uint16_t ds;
        asm("movw %%ds, %0" : "=r"(ds));
        return ds;
    }
    pc98::FarPtr resident_data() const;
    // The paragraph whose first 16 paragraphs end the resident image: the installer keeps
    // everything up to it plus 16 paragraphs, which is the code, the data with the state, and
    // the service's stack, the last thing in the image.
    std::uint16_t stack_segment() const;

private:
    static std::uint32_t offset(pc98::FarPtr p) { return p.offset; }
    std::uint16_t m_levels = 0;  // of reserve_stack, for max_recursion_levels
    static std::uint16_t code_segment() {
        std::uint16_t cs;
        asm("movw %%cs, %0" : "=r"(cs));
        return cs;
    }
};

inline std::uint8_t DosFarSpan::load8(std::uint32_t i) const {
    std::uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "rm"(m_start.segment), "r"(at(i)));
    return v;
}
template <DosFarSpan::Wrap W>
inline std::uint16_t DosFarSpan::load16(std::uint32_t i) const {
    if (W == Wrap::checked && !m_inside) {
        return m_p.peek16(m_start + i);
    }
    std::uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0" : "=r"(v) : "rm"(m_start.segment), "r"(inside_at(i)));
    return v;
}
template <DosFarSpan::Wrap W>
inline std::uint32_t DosFarSpan::load32(std::uint32_t i) const {
    if (W == Wrap::checked && !m_inside) {
        return m_p.peek32(m_start + i);
    }
    std::uint32_t v;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%2), %0" : "=r"(v) : "rm"(m_start.segment), "r"(inside_at(i)));
    return v;
}
inline void DosFarSpan::store8(std::uint32_t i, std::uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%1)" : : "rm"(m_start.segment), "r"(at(i)), "q"(v) : "memory");
}
template <DosFarSpan::Wrap W>
inline void DosFarSpan::store16(std::uint32_t i, std::uint16_t v) {
    if (W == Wrap::checked && !m_inside) {
        m_p.poke16(m_start + i, v);
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovw %2, %%fs:(%1)"
                 :
                 : "rm"(m_start.segment), "r"(inside_at(i)), "r"(v)
                 : "memory");
}
template <DosFarSpan::Wrap W>
inline void DosFarSpan::store32(std::uint32_t i, std::uint32_t v) {
    if (W == Wrap::checked && !m_inside) {
        m_p.poke32(m_start + i, v);
        return;
    }
    asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%1)"
                 :
                 : "rm"(m_start.segment), "r"(inside_at(i)), "r"(v)
                 : "memory");
}

}  // namespace platform

using Platform = platform::DosPlatform;
using FarSpan = platform::DosFarSpan;

}  // namespace lumo3d
