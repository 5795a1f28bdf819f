#include "tests/support/service_machine.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <exception>
#include <optional>
#include <stdexcept>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "resident/resident_data.hpp"
#include "tests/support/differences.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::testing {

namespace {

constexpr std::uint8_t service_vector = 0x7A;
constexpr pc98::LinearAddress client_start(0x20000);
constexpr std::uint32_t client_bytes = 0xA0000 - 0x20000;
constexpr std::uint32_t record_bytes = sizeof(ResidentData);
// The fields of the record that hold addresses of the resident's own routines.
constexpr std::uint16_t hook_fields[] = {
    static_cast<std::uint16_t>(resident_field::state + offsetof(ServiceState, polygon_filler)),
    static_cast<std::uint16_t>(resident_field::state + offsetof(ServiceState, object_drawer))};

void put_far(std::vector<std::uint8_t>& bytes, std::size_t at, FarPtr value) {
    const std::uint32_t v = value.as_u32();
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::unique_ptr<pc98::Machine> installed_machine(const tools::MachineOptions& options, const std::string& name) {
    auto machine = tools::make_fresh_machine(options);
    const auto status = machine->dos().run_command("LUMO3D");
    if (!status || status->code != 0 || status->how != pc98::Termination::resident) {
        throw std::runtime_error(name + " did not install");
    }
    return machine;
}

// How a call ended, as far as the two residents must agree on it.
struct Outcome {
    enum class Kind : std::uint8_t { returned, program_exit, machine_fault, other } kind = Kind::returned;
    pc98::ExitStatus status;
    std::exception_ptr exception;

    std::string text() const {
        switch (kind) {
            case Kind::returned:
                return "returned";
            case Kind::program_exit:
                return "ended the program with exit code " + std::to_string(status.code);
            case Kind::machine_fault:
                return "ended in a machine fault";
            case Kind::other:
                break;
        }
        return "threw";
    }
    bool operator==(const Outcome& o) const { return kind == o.kind && status == o.status; }
};

}  // namespace

ServiceMachine::ServiceMachine() {
    Resident native_resident{"the native resident", installed_machine({std::nullopt, true}, "LUMO3D"), {}, {}, {}};
    const FarPtr native_entry = native_resident.machine->vector(service_vector);
    native_resident.record = FarPtr{0, static_cast<std::uint16_t>(native_entry.segment + 1)};
    for (std::uint8_t i = 0; i < platform::routine_count; ++i) {
        native_resident.routines[i] = FarPtr{i, native_entry.segment};
    }
    m_residents.push_back(std::move(native_resident));

    Resident program{"LUMO3D.COM", installed_machine({dos_program::folder, true}, "LUMO3D.COM"), {}, {}, {}};
    const std::uint16_t psp = program.machine->vector(service_vector).segment;
    program.record = FarPtr{0, static_cast<std::uint16_t>(psp + dos_program::data_paragraph)};
    for (std::uint8_t i = 0; i < platform::routine_count; ++i) {
        program.routines[i] = FarPtr{dos_program::routine_offsets[i], psp};
    }
    if (program.routines[0] != program.machine->vector(service_vector)) {
        throw std::runtime_error("LUMO3D.COM's vector 7Ah is not its service entry");
    }
    m_residents.push_back(std::move(program));

    m_client = std::make_unique<client::ServiceClient>(m_target, block_memory);
    m_console_start = native().machine->console().bytes().size();
    compare("the installation");
}

ServiceMachine::~ServiceMachine() { compare("the end of the test"); }

FarPtr ServiceMachine::on(const Resident& r, FarPtr at) const {
    const std::uint32_t record = native().record.linear().value;
    const std::uint32_t linear = at.linear().value;
    if (linear < record || linear >= record + record_bytes) {
        return at;
    }
    return r.record + (linear - record);
}

FarPtr ServiceMachine::value_for(const Resident& r, FarPtr value) const {
    for (std::size_t i = 0; i < r.routines.size(); ++i) {
        if (value == native().routines[i]) {
            return r.routines[i];
        }
    }
    return value;
}

template <typename Action>
void ServiceMachine::everywhere(const Action& action) {
    for (Resident& r : m_residents) {
        action(r, r.machine->memory());
    }
}

void ServiceMachine::write8(FarPtr at, std::uint8_t v) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.write8(on(r, at), v); });
}
void ServiceMachine::write16(FarPtr at, std::uint16_t v) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.write16(on(r, at), v); });
}
void ServiceMachine::write32(FarPtr at, std::uint32_t v) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.write32(on(r, at), v); });
}
void ServiceMachine::write_far(FarPtr at, FarPtr v) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.write_far(on(r, at), value_for(r, v)); });
}
void ServiceMachine::write_block(FarPtr at, std::span<const std::uint8_t> bytes) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.write_block(on(r, at), bytes); });
}
void ServiceMachine::write_words(FarPtr at, std::span<const std::int16_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        write16(at + static_cast<std::uint32_t>(2 * i), static_cast<std::uint16_t>(words[i]));
    }
}
void ServiceMachine::fill(FarPtr at, std::uint32_t count, std::uint8_t value) {
    everywhere([&](Resident& r, pc98::Memory& m) { m.fill(on(r, at), count, value); });
}

std::uint8_t ServiceMachine::read8(FarPtr at) const { return native().machine->memory().read8(at); }
std::uint16_t ServiceMachine::read16(FarPtr at) const { return native().machine->memory().read16(at); }
std::uint32_t ServiceMachine::read32(FarPtr at) const { return native().machine->memory().read32(at); }
FarPtr ServiceMachine::read_far(FarPtr at) const { return native().machine->memory().read_far(at); }
std::vector<std::uint8_t> ServiceMachine::read_block(FarPtr at, std::uint32_t count) const {
    std::vector<std::uint8_t> bytes(count);
    native().machine->memory().read_block(at, bytes);
    return bytes;
}
std::vector<std::int16_t> ServiceMachine::read_words(FarPtr at, std::uint16_t count) const {
    std::vector<std::int16_t> words(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::int16_t>(read16(at + 2u * i));
    }
    return words;
}

FarPtr ServiceMachine::allocate(std::uint32_t bytes) {
    const std::uint32_t linear = client_memory.linear().value + m_next_free;
    m_next_free += (bytes + 15) & ~15u;
    if (client_memory.linear().value + m_next_free > 0xA0000) {
        throw std::runtime_error("client memory exhausted");
    }
    const FarPtr at{static_cast<std::uint16_t>(linear & 15), static_cast<std::uint16_t>(linear >> 4)};
    fill(at, bytes, 0);
    return at;
}

// Runs `action` on every machine, the client's registers given to each, compares what they
// left, and ends as the native resident's run ended (returning, or throwing what it threw).
template <typename Action>
void ServiceMachine::run_everywhere(const std::string& what, const Action& action) {
    const pc98::Registers client_registers = native().machine->cpu();
    std::vector<Outcome> outcomes;
    for (Resident& r : m_residents) {
        r.machine->cpu() = client_registers;
        Outcome outcome;
        try {
            action(r);
        } catch (const pc98::ProgramExit& exit) {
            outcome = Outcome{Outcome::Kind::program_exit, exit.status, std::current_exception()};
        } catch (const pc98::MachineFault&) {
            outcome = Outcome{Outcome::Kind::machine_fault, {}, std::current_exception()};
        } catch (...) {
            outcome = Outcome{Outcome::Kind::other, {}, std::current_exception()};
        }
        outcomes.push_back(outcome);
    }
    // After a program exit or a fault the registers are those of the moment it happened, inside
    // the service, where the two builds have different stacks and segments.
    m_registers_comparable = outcomes.front().kind == Outcome::Kind::returned;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        if (!(outcomes[i] == outcomes.front())) {
            ADD_FAILURE() << m_residents[i].name << " differs from " << native().name << " in " << what << ": it "
                          << outcomes[i].text() << ", the native resident " << outcomes.front().text();
        }
    }
    compare(what);
    if (outcomes.front().exception) {
        std::rethrow_exception(outcomes.front().exception);
    }
}

void ServiceMachine::call(std::uint16_t function, FarPtr block) {
    run_everywhere("call " + std::to_string(function),
                   [&](Resident& r) { client::raise_service_interrupt(*r.machine, function, block); });
}

void ServiceMachine::call_with_words(std::uint16_t function, std::span<const std::uint16_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        write16(block_memory + static_cast<std::uint32_t>(2 * i), words[i]);
    }
    call(function, block_memory);
}

void ServiceMachine::interrupt(std::uint8_t vector) {
    run_everywhere("int " + std::to_string(vector), [&](Resident& r) { r.machine->interrupt(vector); });
}

void ServiceMachine::compare(const std::string& after) const {
    const Resident& a = native();
    for (std::size_t i = 1; i < m_residents.size(); ++i) {
        const Resident& b = m_residents[i];
        std::vector<std::string> differences;
        if (m_registers_comparable) {
            if (auto d = register_difference(a.machine->cpu(), b.machine->cpu())) {
                differences.push_back(*d);
            }
        }
        std::vector<std::uint8_t> memory_a(client_bytes), memory_b(client_bytes);
        const FarPtr client_first{0, static_cast<std::uint16_t>(client_start.value >> 4)};
        a.machine->memory().read_block(client_first, memory_a);
        b.machine->memory().read_block(client_first, memory_b);
        if (auto d = memory_difference(memory_a, memory_b, client_start)) {
            differences.push_back("client memory: " + *d);
        }
        std::vector<std::uint8_t> record_a(record_bytes), record_b(record_bytes);
        a.machine->memory().read_block(a.record, record_a);
        b.machine->memory().read_block(b.record, record_b);
        // A hook field that designates one of the resident's routines stands for that routine.
        for (const std::uint16_t field : hook_fields) {
            for (std::uint8_t r = 0; r < platform::routine_count; ++r) {
                const FarPtr symbol{r, 0xFFFF};
                if (a.machine->memory().read_far(a.record + field) == a.routines[r]) {
                    put_far(record_a, field, symbol);
                }
                if (b.machine->memory().read_far(b.record + field) == b.routines[r]) {
                    put_far(record_b, field, symbol);
                }
            }
        }
        if (auto d = memory_difference(record_a, record_b, pc98::LinearAddress(0))) {
            differences.push_back("resident record (offsets from its start): " + *d);
        }
        const auto lines = [](const std::vector<pc98::TraceEvent>& events) {
            std::vector<std::string> text;
            for (const auto& e : events) {
                text.push_back(pc98::format_trace_event(e));
            }
            return text;
        };
        if (auto d = line_difference(lines(a.trace), lines(b.trace))) {
            differences.push_back("trace: " + *d);
        }
        const auto& console_a = a.machine->console().bytes();
        const auto& console_b = b.machine->console().bytes();
        if (auto d = memory_difference(console_a, console_b, pc98::LinearAddress(0));
            d || console_a.size() != console_b.size()) {
            differences.push_back("console bytes: " + std::to_string(console_a.size()) + " against " +
                                  std::to_string(console_b.size()) + (d ? ", " + *d : ""));
        }
        for (const std::string& d : differences) {
            ADD_FAILURE() << b.name << " differs from " << a.name << " after " << after << ": " << d;
        }
    }
}

void ServiceMachine::start_trace() {
    for (Resident& r : m_residents) {
        r.trace.clear();
        r.machine->set_trace_listener([&trace = r.trace](const pc98::TraceEvent& e) { trace.push_back(e); });
    }
}

const std::vector<pc98::TraceEvent>& ServiceMachine::trace() const { return native().trace; }

std::vector<std::string> ServiceMachine::trace_lines() const {
    std::vector<std::string> lines;
    for (const auto& e : native().trace) {
        lines.push_back(pc98::format_trace_event(e));
    }
    return lines;
}

std::vector<std::uint8_t> ServiceMachine::console_bytes() const {
    const auto& all = native().machine->console().bytes();
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(m_console_start), all.end());
}

FarPtr ServiceMachine::resident_data() const { return native().record; }

std::vector<std::uint8_t> ServiceMachine::resident_bytes() const { return read_block(resident_data(), record_bytes); }

pc98::Registers& ServiceMachine::registers() { return native().machine->cpu(); }

pc98::Machine& ServiceMachine::machine() { return *native().machine; }

}  // namespace lumo3d::testing
