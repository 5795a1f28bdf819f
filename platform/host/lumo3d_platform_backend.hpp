#pragma once
// Host backend of the platform layer: the service runs on the machine model of pc98/.
// Memory accesses go straight to the machine's page table (host bytes on plain pages), port
// outputs through the machine's bus and trace, interrupts and far calls through its vector
// table and routines. Faults of the machine unwind from here as C++ exceptions.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"
#include "platform/memory_range.hpp"
#include "platform/recursion_limit.hpp"
#include "platform/routine.hpp"

namespace lumo3d {

struct ServiceState;

namespace platform {

// Where one copy of the service lives in the machine: its data segment with the resident
// record and the state inside it, its stack segment and its routines.
struct ServiceHome {
    std::uint16_t data_segment = 0;
    std::uint16_t resident_data_offset = 0;
    std::uint16_t state_offset = 0;
    std::uint16_t stack_segment = 0;
    pc98::FarPtr routines[routine_count] = {};
};

// A run of far memory that a loop walks with 16-bit offsets from its start, offsets wrapping
// within the segment. Where the whole run is plain memory that lies in one piece on the host
// (RAM, one graphics plane without the charger), every access is a load or store through a
// host pointer; otherwise it goes through the page table like peek and poke. A span is for
// one loop: it is valid until the page table changes (a bank switch, the charger).
class HostFarSpan {
public:
    // The 16-bit build's accesses may skip their check for a wrap; the host's always look.
    enum class Wrap : bool { checked, none };

    HostFarSpan(pc98::Memory& memory, pc98::FarPtr start, std::uint32_t bytes)
        : m_memory(memory), m_start(start), m_host(memory.host_run(start, bytes)) {}

    bool direct() const { return m_host != nullptr; }
    // Inside its segment and in one piece on the host.
    bool inside() const { return m_host != nullptr; }
    // The host bytes of a direct span, for a loop that walks them itself; null otherwise.
    std::uint8_t* host() const { return m_host; }

    std::uint8_t load8(std::uint32_t i) const { return m_host ? m_host[i] : m_memory.read8(m_start + i); }
    template <Wrap = Wrap::checked>
    std::uint16_t load16(std::uint32_t i) const {
        if (m_host) {
            std::uint16_t v;
            std::memcpy(&v, m_host + i, 2);
            return v;
        }
        return m_memory.read16(m_start + i);
    }
    template <Wrap = Wrap::checked>
    std::uint32_t load32(std::uint32_t i) const {
        if (m_host) {
            std::uint32_t v;
            std::memcpy(&v, m_host + i, 4);
            return v;
        }
        return m_memory.read32(m_start + i);
    }
    void store8(std::uint32_t i, std::uint8_t v) {
        if (m_host) {
            m_host[i] = v;
        } else {
            m_memory.write8(m_start + i, v);
        }
    }
    template <Wrap = Wrap::checked>
    void store16(std::uint32_t i, std::uint16_t v) {
        if (m_host) {
            std::memcpy(m_host + i, &v, 2);
        } else {
            m_memory.write16(m_start + i, v);
        }
    }
    template <Wrap = Wrap::checked>
    void store32(std::uint32_t i, std::uint32_t v) {
        if (m_host) {
            std::memcpy(m_host + i, &v, 4);
        } else {
            m_memory.write32(m_start + i, v);
        }
    }

private:
    pc98::Memory& m_memory;
    pc98::FarPtr m_start;
    std::uint8_t* m_host;
};

class HostPlatform {
public:
    HostPlatform(pc98::Machine& machine, const ServiceHome& home)
        : m_machine(machine), m_memory(machine.memory()), m_home(home) {}

    std::uint8_t peek8(pc98::FarPtr p) const { return m_memory.read8(p); }
    std::uint16_t peek16(pc98::FarPtr p) const { return m_memory.read16(p); }
    std::uint32_t peek32(pc98::FarPtr p) const { return m_memory.read32(p); }
    pc98::FarPtr peek_far(pc98::FarPtr p) const { return m_memory.read_far(p); }
    void poke8(pc98::FarPtr p, std::uint8_t v) { m_memory.write8(p, v); }
    void poke16(pc98::FarPtr p, std::uint16_t v) { m_memory.write16(p, v); }
    void poke32(pc98::FarPtr p, std::uint32_t v) { m_memory.write32(p, v); }
    void poke_far(pc98::FarPtr p, pc98::FarPtr v) { m_memory.write_far(p, v); }
    // A block store of `count` bytes; a whole page at a time where the memory is plain.
    void fill(pc98::FarPtr start, std::uint32_t count, std::uint8_t value) { m_memory.fill(start, count, value); }
    // `bytes` of far memory from `start`, for a loop over them (see HostFarSpan).
    HostFarSpan span(pc98::FarPtr start, std::uint32_t bytes) { return HostFarSpan(m_memory, start, bytes); }

    // The service's hot routines run as their C++ (the 16-bit build has assembly twins).
    static constexpr bool kernels_in_assembly = false;

    void out8(std::uint16_t port, std::uint8_t value) { m_machine.out8(port, value); }
    void out16(std::uint16_t port, std::uint16_t value) { m_machine.out16(port, value); }
    void disable_interrupts() { m_machine.disable_interrupts(); }
    void enable_interrupts() { m_machine.enable_interrupts(); }
    bool interrupts_enabled() const { return m_machine.cpu().interrupts_enabled(); }

    // A software interrupt with the general and data segment registers of `regs`; afterwards
    // `regs` holds what the routine returned, flags included. The caller's own register file
    // is as it was, as C code around an int86() call sees it.
    void int86(std::uint8_t n, pc98::Registers& regs) {
        pc98::Registers& cpu = m_machine.cpu();
        const pc98::Registers saved = cpu;
        load_general(cpu, regs);
        m_machine.interrupt(n);
        load_general(regs, cpu);
        regs.flags = cpu.flags;
        cpu = saved;
    }

    // The service calls routines its client named: x86 code there runs as under LUMO3D.COM.
    void far_call(pc98::FarPtr routine) { m_machine.call_client(routine); }
    // The filler convention: two far pointers on the stack, the first pushed last, removed by
    // the caller after the return.
    void far_call(pc98::FarPtr routine, pc98::FarPtr first, pc98::FarPtr second) {
        m_machine.push16(second.segment);
        m_machine.push16(second.offset);
        m_machine.push16(first.segment);
        m_machine.push16(first.offset);
        m_machine.call_client(routine);
        m_machine.release_stack(8);
    }
    pc98::FarPtr routine_address(Routine r) const { return m_home.routines[static_cast<std::uint8_t>(r)]; }

    std::int32_t idiv32(std::int32_t dividend, std::int32_t divisor) {
        if (divisor == 0 || (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1)) {
            m_machine.raise_divide_error();
        }
        return dividend / divisor;
    }
    std::uint32_t udiv32(std::uint32_t dividend, std::uint32_t divisor) {
        if (divisor == 0) {
            m_machine.raise_divide_error();
        }
        return dividend / divisor;
    }

    void reserve_stack(std::uint16_t bytes, const char* cause = nullptr);
    void release_stack(std::uint16_t bytes) {
        m_machine.release_stack(bytes);
        --m_levels;
    }
    // A record on the caller's stack: its address is SS:SP after the reservation.
    pc98::FarPtr reserve_record(std::uint16_t bytes) {
        m_machine.reserve_stack(bytes);
        return pc98::FarPtr::at(m_machine.cpu().ss, m_machine.cpu().sp);
    }
    void release_record(std::uint16_t bytes) { m_machine.release_stack(bytes); }
    // Local storage of the service's own lives on the host's stack, which always holds it.
    static constexpr bool stack_holds(std::uint32_t) { return true; }
    // Machine memory that the service's own routines work in, beside the client's: none, as
    // they keep their scratch on the host.
    static constexpr MemoryRange own_memory() { return {}; }

    ServiceState& state() {
        return *reinterpret_cast<ServiceState*>(
            m_memory.ram() + pc98::FarPtr::at(m_home.data_segment, m_home.state_offset).linear().value);
    }
    std::uint16_t data_segment() const { return m_home.data_segment; }
    pc98::FarPtr resident_data() const { return pc98::FarPtr::at(m_home.data_segment, m_home.resident_data_offset); }
    std::uint16_t stack_segment() const { return m_home.stack_segment; }

    pc98::Machine& machine() { return m_machine; }
    const ServiceHome& home() const { return m_home; }

private:
    static void load_general(pc98::Registers& to, const pc98::Registers& from) {
        to.ax = from.ax;
        to.bx = from.bx;
        to.cx = from.cx;
        to.dx = from.dx;
        to.si = from.si;
        to.di = from.di;
        to.bp = from.bp;
        to.ds = from.ds;
        to.es = from.es;
    }

    pc98::Machine& m_machine;
    pc98::Memory& m_memory;
    ServiceHome m_home;
    std::uint16_t m_levels = 0;  // of reserve_stack, for max_recursion_levels
};

}  // namespace platform

// A level beyond the deepest recursion faults as LUMO3D.COM's stack would, with the cause.
inline void platform::HostPlatform::reserve_stack(std::uint16_t bytes, const char* cause) {
    if (m_levels == max_recursion_levels) {
        std::string message = "more than " + std::to_string(max_recursion_levels) + " levels of recursion in one call";
        if (cause != nullptr) {
            message += std::string(" (") + cause + ")";
        }
        throw pc98::MachineFault(message);
    }
    m_machine.reserve_stack(bytes, cause);
    ++m_levels;
}

using Platform = platform::HostPlatform;
using FarSpan = platform::HostFarSpan;

}  // namespace lumo3d
