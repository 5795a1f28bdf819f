#include "pc98/machine_snapshot.hpp"

#include <stdexcept>

namespace lumo3d::pc98 {

std::unique_ptr<MachineSnapshot> Machine::save() const {
    auto snapshot = std::make_unique<MachineSnapshot>();
    snapshot->dos = m_dos->save();  // first: it refuses a machine with open files
    snapshot->memory = m_memory.save();
    snapshot->display = m_display.save();
    snapshot->expanded_memory = m_expanded_memory->save();
    snapshot->cpu = m_cpu;
    snapshot->console = m_console.save();
    snapshot->keyboard = m_keyboard.state();
    snapshot->clock = m_clock.state();
    snapshot->routines = m_routines;
    snapshot->stack_limit = m_stack_limit;
    snapshot->next_system_stub = m_next_system_stub;
    snapshot->trace = m_trace;
    if (m_code_runner) {
        snapshot->code_runner = m_code_runner->save();
    }
    return snapshot;
}

void Machine::restore(const MachineSnapshot& snapshot) {
    if (static_cast<bool>(m_code_runner) != static_cast<bool>(snapshot.code_runner)) {
        throw std::logic_error("a machine snapshot fits the machine that took it only");
    }
    // The page table first, as the devices then map it again: nothing changes a second time.
    m_memory.restore(snapshot.memory);
    m_display.restore(snapshot.display);
    m_expanded_memory->restore(snapshot.expanded_memory);
    m_cpu = snapshot.cpu;
    m_console.restore(snapshot.console);
    m_keyboard.restore(snapshot.keyboard);
    m_clock.restore(snapshot.clock);
    m_routines.restore(snapshot.routines);
    m_stack_limit = snapshot.stack_limit;
    m_next_system_stub = snapshot.next_system_stub;
    m_trace = snapshot.trace;
    m_dos->restore(snapshot.dos);
    if (m_code_runner) {
        m_code_runner->restore(*snapshot.code_runner);
    }
}

}  // namespace lumo3d::pc98
