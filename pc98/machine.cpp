#include "pc98/machine.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc98/display/crt_bios.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/memory_map.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::uint16_t status_flags = flag::carry | flag::zero;

std::string address_text(FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

}  // namespace

Machine::Machine(const MachineConfig& config) : m_display(m_memory, m_clock) {
    m_display.attach(m_ports);
    m_dos = std::make_unique<Dos>(*this, config.dos_memory);
    install_crt_bios(*this);  // after DOS, which points every vector at its unused-vector routine
    m_expanded_memory = std::make_unique<ExpandedMemory>(m_memory, config.expanded_memory);
    if (config.expanded_memory_presence == ExpandedMemoryPresence::installed) {
        // The manager's name lies at offset 0Ah of the segment its vector points into, as a
        // device driver's does: programs look for it there before they call INT 67h.
        constexpr std::string_view name = "EMMXXXX0";
        m_memory.write_block(FarPtr::at(memory_map::ems_driver_segment, memory_map::ems_driver_name_offset),
                             std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
        const FarPtr entry = FarPtr::at(memory_map::ems_driver_segment, memory_map::ems_driver_entry_offset);
        add_routine(entry, {"EMS", ReturnBy::iret, RoutineRole::system_service,
                            [this](Machine&) { m_expanded_memory->service(m_cpu); }});
        set_vector(0x67, entry);
    }
}

Machine::~Machine() = default;

void Machine::out8(std::uint16_t port, std::uint8_t value) {
    if (m_trace) {
        m_trace(PortOutput{port, value, PortWidth::byte, m_cpu.interrupts_enabled()});
    }
    m_ports.out8(port, value);
}

void Machine::out16(std::uint16_t port, std::uint16_t value) {
    if (m_trace) {
        m_trace(PortOutput{port, value, PortWidth::word, m_cpu.interrupts_enabled()});
    }
    m_ports.out16(port, value);
}

FarPtr Machine::vector(std::uint8_t n) const {
    return m_memory.read_far(FarPtr::at(memory_map::vector_table_segment, static_cast<std::uint16_t>(n * 4u)));
}

void Machine::set_vector(std::uint8_t n, FarPtr target) {
    m_memory.write_far(FarPtr::at(memory_map::vector_table_segment, static_cast<std::uint16_t>(n * 4u)), target);
}

FarPtr Machine::add_system_routine(NativeRoutine routine) {
    if (m_next_system_stub >= memory_map::x86_interrupt_trap) {
        throw MachineFault("no room left for another system routine");
    }
    const FarPtr at = FarPtr::at(memory_map::system_stub_segment, m_next_system_stub++);
    add_routine(at, std::move(routine));
    return at;
}

void Machine::add_routine(FarPtr at, NativeRoutine routine) {
    m_memory.write8(at, routine.return_by == ReturnBy::iret ? iret_opcode : retf_opcode);
    m_routines.add(at.linear(), std::move(routine));
}

void Machine::interrupt(std::uint8_t n) {
    const FarPtr target = vector(n);
    if (m_trace) {
        const NativeRoutine* native = m_routines.find(target.linear());
        if (native && native->role == RoutineRole::system_service) {
            m_trace(ServiceCall{n, m_cpu});
        }
    }
    push_interrupt_frame();
    m_cpu.flags &= static_cast<std::uint16_t>(~(flag::interrupt | flag::trap));
    run_routine(target);
}

// Flags, CS and IP, as three pushes leave them: in one go where the stack has room for all three
// and they lie in one piece of plain memory, else push by push (which faults where they would).
void Machine::push_interrupt_frame() {
    const std::uint16_t sp = m_cpu.sp;
    const bool room = sp >= 6 && !(m_cpu.ss == m_stack_limit.ss && sp - 6 < m_stack_limit.floor);
    if (std::uint8_t* frame =
            room ? m_memory.host_run(FarPtr::at(m_cpu.ss, static_cast<std::uint16_t>(sp - 6)), 6) : nullptr) {
        std::memcpy(frame, &m_cpu.ip, 2);
        std::memcpy(frame + 2, &m_cpu.cs, 2);
        std::memcpy(frame + 4, &m_cpu.flags, 2);
        m_cpu.sp = static_cast<std::uint16_t>(sp - 6);
        return;
    }
    push16(m_cpu.flags);
    push16(m_cpu.cs);
    push16(m_cpu.ip);
}

void Machine::call_far(FarPtr routine) {
    push16(m_cpu.cs);
    push16(m_cpu.ip);
    run_routine(routine);
}

void Machine::call_client(FarPtr routine) {
    push16(m_cpu.cs);
    push16(m_cpu.ip);
    run_routine(routine, CodeEntry::client_call);
}

void Machine::raise_divide_error() {
    interrupt(0);
    throw MachineFault(divide_handler_returned);
}

void Machine::run_routine(FarPtr entry, CodeEntry how) {
    if (enter_native_routine(entry)) {
        return;
    }
    if (m_code_runner && m_code_runner->run(*this, entry, how)) {
        return;
    }
    throw MachineFault("call to " + address_text(entry) + ", where there is no routine");
}

void Machine::jump(FarPtr entry) {
    if (!m_code_runner || !m_code_runner->run(*this, entry, CodeEntry::jump)) {
        throw MachineFault("jump to " + address_text(entry) + ", where no processor runs code");
    }
    throw MachineFault("the code at " + address_text(entry) + " came back from a jump");
}

bool Machine::enter_native_routine(FarPtr entry) {
    const NativeRoutine* native = m_routines.find(entry.linear());
    if (!native) {
        return false;
    }
    // The body, or a refresh told before it, may add or remove routines: what they take away
    // stays until the routines running have ended, so the entry holds while this one runs.
    const NativeRoutines::Running running(m_routines);
    const ReturnBy return_by = native->return_by;
    const RoutineRole role = native->role;
    m_clock.spend_native_call();  // a refresh told here may stop the machine: nothing has run yet
    if (native->body) {
        m_cpu.cs = entry.segment;
        m_cpu.ip = entry.offset;
        native->body(*this);
    }
    // The return frame, in one go where it lies in one piece of plain memory.
    const std::uint16_t frame_bytes = return_by == ReturnBy::iret ? 6 : 4;
    std::uint16_t saved = 0;
    if (const std::uint8_t* frame = m_memory.host_run(FarPtr::at(m_cpu.ss, m_cpu.sp), frame_bytes)) {
        std::memcpy(&m_cpu.ip, frame, 2);
        std::memcpy(&m_cpu.cs, frame + 2, 2);
        if (return_by == ReturnBy::iret) {
            std::memcpy(&saved, frame + 4, 2);
        }
        m_cpu.sp = static_cast<std::uint16_t>(m_cpu.sp + frame_bytes);
    } else {
        m_cpu.ip = pop16();
        m_cpu.cs = pop16();
        if (return_by == ReturnBy::iret) {
            saved = pop16();
        }
    }
    if (return_by == ReturnBy::iret) {
        m_cpu.flags = role == RoutineRole::system_service
                          ? static_cast<std::uint16_t>((saved & ~status_flags) | (m_cpu.flags & status_flags))
                          : saved;
    }
    return true;
}

void Machine::stack_overflow(std::uint16_t bytes, const char* cause) const {
    std::string message = "stack overflow: " + std::to_string(bytes) + " more bytes at " +
                          address_text(FarPtr::at(m_cpu.ss, m_cpu.sp)) + " would run past the end of the stack";
    if (cause) {
        message += std::string(" (") + cause + ")";
    }
    throw MachineFault(message);
}

void Machine::reserve_stack(std::uint16_t bytes, const char* cause) {
    check_stack(bytes, cause);
    if (m_budget_depth > 0 && ++m_frames > m_frame_budget) {
        std::string message = "the budget of " + std::to_string(m_frame_budget) +
                              " native stack frames in one call ran out at " +
                              address_text(FarPtr::at(m_cpu.ss, m_cpu.sp));
        if (cause) {
            message += std::string(" (") + cause + ")";
        }
        throw MachineFault(message);
    }
    m_cpu.sp = static_cast<std::uint16_t>(m_cpu.sp - bytes);
}

}  // namespace lumo3d::pc98
