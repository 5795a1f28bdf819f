#include "tests/support/service_machine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "resident/resident_data.hpp"
#include "tests/support/differences.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::testing {

namespace {

constexpr std::uint8_t service_vector = 0x7A;
constexpr FarPtr client_first = FarPtr::at(0x2000, 0);
constexpr std::uint16_t client_end_segment = 0xA000;
constexpr std::uint32_t client_bytes = 0xA0000 - 0x20000;
constexpr std::uint32_t record_size = sizeof(ResidentData);
// The fields of the record that hold addresses of the resident's own routines.
constexpr std::uint16_t hook_fields[] = {
    static_cast<std::uint16_t>(resident_field::state + offsetof(ServiceState, polygon_filler)),
    static_cast<std::uint16_t>(resident_field::state + offsetof(ServiceState, object_drawer))};
// How far above the stack pointer a routine's reads and writes count as its stack: the return
// address and the arguments.
constexpr std::uint32_t stack_window = 64;
// How far behind a far pointer into memory of the service's own a routine's reads and writes
// count as the record it points at.
constexpr std::uint32_t pointed_window = 256;
// Symbolic far pointers for comparisons: a routine of the resident, a place in its record.
constexpr std::uint16_t routine_symbol = 0xFFFF;
constexpr std::uint16_t record_symbol = 0xFFFE;
// How far a moved resident lies above where it would: past where either the native resident or
// LUMO3D.COM (3517 paragraphs) lies, and an odd number of paragraphs, so that neither its
// segments nor its offsets agree with the first's; and the owner of the memory around it (a
// PSP no program has).
constexpr std::uint16_t moved_paragraphs = 0x0E13;
constexpr std::uint16_t below_owner = 0x0008;

std::uint32_t get_far(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16) |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void put16(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_far(std::span<std::uint8_t> bytes, std::size_t at, FarPtr value) {
    const std::uint32_t v = value.as_u32();
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

std::vector<std::uint8_t> bytes_of(std::uint32_t value, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// Client memory, 2000h-9FFFh, a segment at a time: block operations wrap within one.
std::vector<std::uint8_t> client_memory_of(const pc98::Machine& m) {
    std::vector<std::uint8_t> bytes(client_bytes);
    for (std::uint16_t segment = client_first.segment; segment < client_end_segment; segment += 0x1000) {
        const std::size_t at = static_cast<std::size_t>(segment - client_first.segment) * 16;
        m.memory().read_block(FarPtr::at(segment, 0), std::span(bytes).subspan(at, 0x10000));
    }
    return bytes;
}

// Client memory as the host bytes behind it, when its pages are plain and follow one another
// (the machine's RAM, which nothing remaps there): compared and carried over without copies.
// Empty otherwise.
std::span<std::uint8_t> client_host_bytes(const pc98::Machine& m) {
    const std::uint32_t first = client_first.linear().value >> pc98::Memory::page_shift;
    std::uint8_t* const host = m.memory().page(first).host;
    for (std::uint32_t i = 0; i < client_bytes / pc98::Memory::page_size; ++i) {
        if (host == nullptr || m.memory().page(first + i).host != host + i * pc98::Memory::page_size) {
            return {};
        }
    }
    return std::span(host, client_bytes);
}

void set_client_memory(pc98::Machine& m, std::span<const std::uint8_t> bytes) {
    for (std::uint16_t segment = client_first.segment; segment < client_end_segment; segment += 0x1000) {
        const std::size_t at = static_cast<std::size_t>(segment - client_first.segment) * 16;
        m.memory().write_block(FarPtr::at(segment, 0), bytes.subspan(at, 0x10000));
    }
}

std::unique_ptr<pc98::Machine> install(std::unique_ptr<pc98::Machine> machine, const std::string& name) {
    const auto status = machine->dos().run_command("LUMO3D");
    if (!status || status->code != 0 || status->how != pc98::Termination::resident) {
        throw std::runtime_error(name + " did not install");
    }
    return machine;
}

// Where two expanded memories differ: their mapping, free pages, handles, or a page's bytes.
std::optional<std::string> expanded_memory_difference(const pc98::ExpandedMemory& a, const pc98::ExpandedMemory& b) {
    const auto& sa = a.state();
    const auto& sb = b.state();
    if (sa.free_pages != sb.free_pages) {
        return std::to_string(sa.free_pages) + " free pages against " + std::to_string(sb.free_pages);
    }
    for (std::uint8_t p = 0; p < pc98::ExpandedMemory::physical_pages; ++p) {
        if (!(sa.frame[p] == sb.frame[p])) {
            return "physical page " + std::to_string(p) + " shows another page";
        }
    }
    if (sa.handles.size() != sb.handles.size()) {
        return "another number of handles";
    }
    for (std::size_t h = 0; h < sa.handles.size(); ++h) {
        if (sa.handles[h].allocated != sb.handles[h].allocated || sa.handles[h].pages != sb.handles[h].pages) {
            return "handle " + std::to_string(h) + " holds other pages";
        }
    }
    for (std::uint16_t page = 0; page < sa.total_pages; ++page) {
        if (auto d = memory_difference(a.held_page(page), b.held_page(page), pc98::LinearAddress(0))) {
            return "board page " + std::to_string(page) + " (offsets in the page): " + *d;
        }
    }
    return std::nullopt;
}

// How a call ended, as far as the two residents must agree on it.
struct Outcome {
    enum class Kind : std::uint8_t { returned, program_exit, machine_fault, other } kind = Kind::returned;
    pc98::ExitStatus status;
    std::exception_ptr exception;
    std::string fault{};  // what a machine fault said

    std::string text() const {
        switch (kind) {
            case Kind::returned:
                return "returned";
            case Kind::program_exit:
                return "ended the program with exit code " + std::to_string(status.code);
            case Kind::machine_fault:
                return "ended in a machine fault (" + fault + ")";
            case Kind::other:
                break;
        }
        return "threw";
    }
    bool same_as(const Outcome& o) const { return kind == o.kind && status == o.status; }
};

}  // namespace

Residents residents_under_test() {
    const char* value = std::getenv("LUMO3D_TEST_RESIDENTS");
    const std::string_view name = value ? value : "";
    if (name.empty() || name == "native") {
        return Residents::native;
    }
    if (name == "both") {
        return Residents::both;
    }
    throw std::invalid_argument("LUMO3D_TEST_RESIDENTS is \"" + std::string(name) +
                                "\"; it can be \"native\" (the default) or \"both\"");
}

ServiceMachine::ServiceMachine(Residents residents)
    : ServiceMachine(residents == Residents::both ? std::optional<Partner>(Partner::program) : std::nullopt,
                     report_as_test_failure, pc98::default_instruction_budget) {}

ServiceMachine::ServiceMachine(Partner partner, DifferenceHandler handler, std::uint64_t instruction_budget)
    : ServiceMachine(std::optional<Partner>(partner), std::move(handler), instruction_budget) {}

ServiceMachine::ServiceMachine(std::optional<Partner> partner, DifferenceHandler handler,
                               std::uint64_t instruction_budget)
    : m_report(std::move(handler)) {
    m_residents.push_back(native_resident("the native resident", 0, instruction_budget));
    if (partner == Partner::moved_native) {
        m_residents.push_back(
            native_resident("the native resident laid out elsewhere", moved_paragraphs, instruction_budget));
    } else if (partner == Partner::program) {
        m_residents.push_back(program_resident("LUMO3D.COM", 0, instruction_budget));
    } else if (partner == Partner::moved_program) {
        m_residents.push_back(program_resident("LUMO3D.COM laid out elsewhere", moved_paragraphs, instruction_budget));
    }
    m_client = std::make_unique<client::ServiceClient>(m_target, block_memory);
    m_records =
        std::make_unique<client::RecordBuilder>(memory(), [this](std::uint32_t bytes) { return allocate(bytes); });
    m_console_start = native().machine->console().written();
    compare("the installation");
    for (Resident& r : m_residents) {
        r.installed = r.machine->save();
    }
}

void ServiceMachine::reset() {
    if (m_call_depth > 0) {
        throw std::logic_error("a ServiceMachine cannot be reset inside a call");
    }
    for (Resident& r : m_residents) {
        r.machine->restore(*r.installed);
        r.trace.clear();
    }
    m_next_free = 0;
    m_registers_comparable = true;
    m_memory_comparable = true;
    m_routines.clear();
    m_routine_calls.clear();
    m_recording = nullptr;
    m_replayed = 0;
    m_running = nullptr;
}

namespace {

// Bytes unlike anything a resident holds, in a block DOS gave `below_owner`, so that a block the
// client placed where another copy of a resident (or LUMO3D.COM, which is larger) lies reads
// something else here.
void fill_unlike_a_resident(pc98::Machine& m, pc98::ArenaResult block, std::uint16_t paragraphs,
                            const std::string& name) {
    if (block.error != 0) {
        throw std::runtime_error(name + ": DOS had no room for the memory around it");
    }
    for (std::uint32_t i = 0; i < paragraphs * 16u; ++i) {
        m.memory().write8(FarPtr::at(block.segment, 0) + i, static_cast<std::uint8_t>(i * 0x9D + 0x37));
    }
}

// Installs `name` in `machine` above `below` paragraphs that DOS gave away before, and fills
// those and the free memory above it with fill_unlike_a_resident.
std::unique_ptr<pc98::Machine> install_moved(std::unique_ptr<pc98::Machine> machine, const std::string& name,
                                             std::uint16_t below) {
    if (below > 0) {
        fill_unlike_a_resident(*machine, machine->dos().arena().allocate(below, below_owner), below, name);
    }
    machine = install(std::move(machine), name);
    if (below > 0) {
        const pc98::ArenaResult above = machine->dos().arena().allocate_largest(below_owner);
        fill_unlike_a_resident(*machine, above, machine->dos().arena().size_of(above.segment), name);
    }
    return machine;
}

}  // namespace

// A machine with the native resident installed above `below` paragraphs that DOS gave away
// before, so that its record and its stubs lie elsewhere, and other bytes where they were.
ServiceMachine::Resident ServiceMachine::native_resident(const std::string& name, std::uint16_t below,
                                                         std::uint64_t budget) {
    Resident r{
        name, install_moved(tools::make_fresh_machine({std::nullopt, true, budget}), name, below), {}, {}, {}, 0, {},
        false};
    const FarPtr entry = r.machine->vector(service_vector);
    // The native resident's image: a paragraph of routine stubs, then the data segment.
    r.record = FarPtr::at(static_cast<std::uint16_t>(entry.segment + 1), 0);
    for (std::uint8_t i = 0; i < platform::routine_count; ++i) {
        r.routines[i] = FarPtr::at(entry.segment, i);
    }
    r.psp = r.machine->memory().read16(r.record + resident_field::own_psp);
    return r;
}

ServiceMachine::Resident ServiceMachine::program_resident(const std::string& name, std::uint16_t below,
                                                          std::uint64_t budget) {
    Resident program{name, install_moved(tools::make_fresh_machine({dos_program::folder, true, budget}), name, below),
                     {},   {},
                     {},   0,
                     {},   true};
    const std::uint16_t psp = program.machine->vector(service_vector).segment;
    program.record = FarPtr::at(static_cast<std::uint16_t>(psp + dos_program::data_paragraph), 0);
    for (std::uint8_t i = 0; i < platform::routine_count; ++i) {
        program.routines[i] = FarPtr::at(psp, dos_program::routine_offsets[i]);
    }
    if (program.routines[0] != program.machine->vector(service_vector)) {
        throw std::runtime_error("LUMO3D.COM's vector 7Ah is not its service entry");
    }
    // The folder is where DOS found LUMO3D.COM, not a drive A: the native residents' machines
    // have none, so a client's file call (x86 code of a test or an input) fails alike on both,
    // and no input creates or reads files in the build folder.
    program.machine->dos().files().set_drive(nullptr);
    program.psp = program.machine->memory().read16(program.record + resident_field::own_psp);
    return program;
}

void ServiceMachine::report_as_test_failure(const std::string& difference) {
    ADD_FAILURE() << difference;
}

ServiceMachine::~ServiceMachine() = default;

// Memory

void ServiceMachine::write8(FarPtr at, std::uint8_t v) {
    memory().write8(at, v);
    noted_write(at, bytes_of(v, 1));
}
void ServiceMachine::write16(FarPtr at, std::uint16_t v) {
    memory().write16(at, v);
    noted_write(at, bytes_of(v, 2));
}
void ServiceMachine::write32(FarPtr at, std::uint32_t v) {
    memory().write32(at, v);
    noted_write(at, bytes_of(v, 4));
}
void ServiceMachine::write_far(FarPtr at, FarPtr v) {
    write32(at, v.as_u32());
}
void ServiceMachine::write_block(FarPtr at, std::span<const std::uint8_t> bytes) {
    memory().write_block(at, bytes);
    noted_write(at, bytes);
}
void ServiceMachine::write_words(FarPtr at, std::span<const std::int16_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        write16(at + static_cast<std::uint32_t>(2 * i), static_cast<std::uint16_t>(words[i]));
    }
}
void ServiceMachine::fill(FarPtr at, std::uint32_t count, std::uint8_t value) {
    memory().fill(at, count, value);
    if (m_recording) {
        noted_write(at, std::vector<std::uint8_t>(count, value));
    }
}

std::uint8_t ServiceMachine::read8(FarPtr at) const {
    const std::uint8_t v = memory().read8(at);
    noted_read(at, bytes_of(v, 1));
    return v;
}
std::uint16_t ServiceMachine::read16(FarPtr at) const {
    const std::uint16_t v = memory().read16(at);
    noted_read(at, bytes_of(v, 2));
    return v;
}
std::uint32_t ServiceMachine::read32(FarPtr at) const {
    const std::uint32_t v = memory().read32(at);
    noted_read(at, bytes_of(v, 4));
    return v;
}
FarPtr ServiceMachine::read_far(FarPtr at) const {
    const FarPtr v = memory().read_far(at);
    noted_read(at, bytes_of(v.as_u32(), 4), Step::Kind::read_far);
    return v;
}
std::vector<std::uint8_t> ServiceMachine::read_block(FarPtr at, std::uint32_t count) const {
    std::vector<std::uint8_t> bytes(count);
    memory().read_block(at, bytes);
    noted_read(at, bytes);
    return bytes;
}
std::vector<std::int16_t> ServiceMachine::read_words(FarPtr at, std::uint16_t count) const {
    std::vector<std::int16_t> words(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::int16_t>(read16(at + 2u * i));
    }
    return words;
}

void ServiceMachine::write_vector3(FarPtr at, const Vector3& v) {
    m_records->write_vector3(at, v);
}
void ServiceMachine::write_long_vector3(FarPtr at, const LongVector3& v) {
    m_records->write_long_vector3(at, v);
}
void ServiceMachine::write_matrix3(FarPtr at, const Matrix3& m) {
    m_records->write_matrix3(at, m);
}

Vector3 ServiceMachine::read_vector3(FarPtr at) const {
    const auto s16 = [&](std::uint16_t offset) { return static_cast<std::int16_t>(read16(at + offset)); };
    return Vector3{s16(0), s16(2), s16(4)};
}

LongVector3 ServiceMachine::read_long_vector3(FarPtr at) const {
    const auto s32 = [&](std::uint16_t offset) { return static_cast<std::int32_t>(read32(at + offset)); };
    return LongVector3{s32(0), s32(4), s32(8)};
}

Matrix3 ServiceMachine::read_matrix3(FarPtr at) const {
    Matrix3 m;
    for (std::uint16_t i = 0; i < 9; ++i) {
        m.m[i] = static_cast<std::int16_t>(read16(at + 2u * i));
    }
    return m;
}

FarPtr ServiceMachine::allocate(std::uint32_t bytes) {
    const std::uint32_t linear = client_memory.linear().value + m_next_free;
    m_next_free += (bytes + 15) & ~15u;
    if (client_memory.linear().value + m_next_free > 0xA0000) {
        throw std::runtime_error("client memory exhausted");
    }
    const FarPtr at = FarPtr::at(static_cast<std::uint16_t>(linear >> 4), static_cast<std::uint16_t>(linear & 15));
    fill(at, bytes, 0);
    return at;
}

client::BuiltEnvironment ServiceMachine::set_standard_environment(const client::EnvironmentCapacity& capacity) {
    const client::BuiltEnvironment environment = m_records->add_environment(capacity);
    m_client->set_environment(environment.record);
    return environment;
}

FarPtr ServiceMachine::state_address() const {
    return resident_data() + resident_field::state;
}

FarPtr ServiceMachine::resident_data() const {
    return native().record;
}

std::vector<std::uint8_t> ServiceMachine::resident_bytes() const {
    return read_block(resident_data(), record_size);
}

// The two residents

// A far pointer to one of the native resident's routines or a place in its record, as the same
// routine or place of `r`.
FarPtr ServiceMachine::value_for(const Resident& r, FarPtr value) const {
    for (std::size_t i = 0; i < r.routines.size(); ++i) {
        if (value == native().routines[i]) {
            return r.routines[i];
        }
    }
    const std::uint32_t record = native().record.linear().value;
    const std::uint32_t linear = value.linear().value;
    if (linear >= record && linear < record + record_size) {
        return r.record + (linear - record);
    }
    return value;
}

// A far pointer of `r` as both residents can compare it: its routines and places in its
// record by what they are.
FarPtr ServiceMachine::symbolic(const Resident& r, FarPtr value) const {
    for (std::uint16_t i = 0; i < r.routines.size(); ++i) {
        if (value == r.routines[i]) {
            return FarPtr::at(routine_symbol, i);
        }
    }
    const std::uint32_t record = r.record.linear().value;
    const std::uint32_t linear = value.linear().value;
    if (linear >= record && linear < record + record_size) {
        return FarPtr::at(record_symbol, static_cast<std::uint16_t>(linear - record));
    }
    return value;
}

std::vector<std::uint8_t> ServiceMachine::record_bytes_of(const Resident& r) const {
    std::vector<std::uint8_t> bytes(record_size);
    r.machine->memory().read_block(r.record, bytes);
    for (const std::uint16_t field : hook_fields) {
        put_far(bytes, field, symbolic(r, FarPtr::from_u32(get_far(bytes, field))));
    }
    // The resident's PSP by its distance from where this copy lies.
    put16(bytes, resident_field::own_psp, static_cast<std::uint16_t>(get16(bytes, resident_field::own_psp) - r.psp));
    return bytes;
}

// What the test did to the native machine between calls, given to the other one as well.
void ServiceMachine::carry_over() {
    if (m_residents.size() == 1) {
        return;
    }
    const Resident& from = native();
    const std::span<const std::uint8_t> from_client = client_host_bytes(*from.machine);
    const std::vector<std::uint8_t> client =
        from_client.empty() ? client_memory_of(*from.machine) : std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> record(record_size);
    from.machine->memory().read_block(from.record, record);
    for (std::size_t i = 1; i < m_residents.size(); ++i) {
        Resident& to = m_residents[i];
        if (const std::span<std::uint8_t> to_client = client_host_bytes(*to.machine);
            !from_client.empty() && !to_client.empty()) {
            // Only the pages that differ: most calls change a few.
            for (std::size_t at = 0; at < client_bytes; at += pc98::Memory::page_size) {
                if (std::memcmp(to_client.data() + at, from_client.data() + at, pc98::Memory::page_size) != 0) {
                    std::memcpy(to_client.data() + at, from_client.data() + at, pc98::Memory::page_size);
                }
            }
        } else {
            set_client_memory(*to.machine, from_client.empty() ? std::span<const std::uint8_t>(client) : from_client);
        }
        std::vector<std::uint8_t> own = record;
        for (const std::uint16_t field : hook_fields) {
            put_far(own, field, value_for(to, FarPtr::from_u32(get_far(record, field))));
        }
        put16(own, resident_field::own_psp,
              static_cast<std::uint16_t>(get16(record, resident_field::own_psp) - from.psp + to.psp));
        to.machine->memory().write_block(to.record, own);
        for (std::uint8_t bank = 0; bank < pc98::GraphicsMemory::banks; ++bank) {
            for (std::uint8_t p = 0; p < pc98::GraphicsMemory::planes; ++p) {
                const auto source = from.machine->display().graphics().plane(bank, p);
                std::copy(source.begin(), source.end(), to.machine->display().graphics().plane(bank, p).begin());
            }
        }
        const pc98::ExpandedMemory& from_ems = from.machine->expanded_memory();
        pc98::ExpandedMemory& to_ems = to.machine->expanded_memory();
        for (std::uint16_t page = 0; page < from_ems.state().total_pages; ++page) {
            const auto source = from_ems.held_page(page);
            const auto target = to_ems.held_page(page);
            if (!source.empty() && source.size() == target.size()) {
                std::copy(source.begin(), source.end(), target.begin());
            }
        }
        to.machine->cpu() = from.machine->cpu();
    }
}

// Runs `action` on every machine, compares what they left, and ends as the native resident's
// run ended (returning, or throwing what it threw).
template <typename Action>
void ServiceMachine::run_everywhere(const std::string& what, const Action& action) {
    carry_over();
    m_routine_calls.clear();
    std::vector<Outcome> outcomes;
    ++m_call_depth;
    for (Resident& r : m_residents) {
        m_running = &r;
        m_replayed = 0;
        Outcome outcome;
        try {
            action(r);
        } catch (const pc98::ProgramExit& exit) {
            outcome = Outcome{Outcome::Kind::program_exit, exit.status, std::current_exception()};
        } catch (const pc98::MachineFault& fault) {
            outcome = Outcome{Outcome::Kind::machine_fault, {}, std::current_exception(), fault.what()};
        } catch (...) {
            outcome = Outcome{Outcome::Kind::other, {}, std::current_exception()};
        }
        outcomes.push_back(outcome);
        if (&r != &native() && m_replayed != m_routine_calls.size()) {
            report(r.name, " differs from ", native().name, " in ", what, ": it called the ", "test's routines ",
                   m_replayed, " times, the native resident ", m_routine_calls.size(), " times");
        }
    }
    m_running = nullptr;
    --m_call_depth;
    // After a program exit or a fault the registers are those of the moment it happened, inside
    // the service, where the two builds have different stacks and segments. After a machine
    // fault nothing of the memory is a result either: each build stopped where its own stack
    // ran out (the native resident on the client's stack, LUMO3D.COM on its own), partway.
    m_registers_comparable = outcomes.front().kind == Outcome::Kind::returned;
    m_memory_comparable = outcomes.front().kind != Outcome::Kind::machine_fault;
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        if (!outcomes[i].same_as(outcomes.front())) {
            report(m_residents[i].name, " differs from ", native().name, " in ", what, ": it ", outcomes[i].text(),
                   ", the native resident ", outcomes.front().text());
        }
    }
    compare(what);
    if (outcomes.front().exception) {
        std::rethrow_exception(outcomes.front().exception);
    }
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
        if (m_memory_comparable) {
            for (unsigned n = 0; n < 256; ++n) {
                const FarPtr va = symbolic(a, a.machine->vector(static_cast<std::uint8_t>(n)));
                const FarPtr vb = symbolic(b, b.machine->vector(static_cast<std::uint8_t>(n)));
                if (va != vb) {
                    differences.push_back("vector " + std::to_string(n) + ": " + std::to_string(va.as_u32()) +
                                          " against " + std::to_string(vb.as_u32()) + " (by what they designate)");
                    break;
                }
            }
            const std::span<const std::uint8_t> client_a = client_host_bytes(*a.machine);
            const std::span<const std::uint8_t> client_b = client_host_bytes(*b.machine);
            if (auto d = !client_a.empty() && !client_b.empty()
                             ? memory_difference(client_a, client_b, client_first.linear())
                             : memory_difference(client_memory_of(*a.machine), client_memory_of(*b.machine),
                                                 client_first.linear())) {
                differences.push_back("client memory: " + *d);
            }
            if (auto d = memory_difference(record_bytes_of(a), record_bytes_of(b), pc98::LinearAddress(0))) {
                differences.push_back("resident record (offsets from its start): " + *d);
            }
            for (std::uint8_t bank = 0; bank < pc98::GraphicsMemory::banks; ++bank) {
                for (std::uint8_t p = 0; p < pc98::GraphicsMemory::planes; ++p) {
                    const auto plane_a = a.machine->display().graphics().plane(bank, p);
                    const auto plane_b = b.machine->display().graphics().plane(bank, p);
                    if (auto d = memory_difference(plane_a, plane_b, pc98::LinearAddress(0))) {
                        differences.push_back("bank " + std::to_string(bank) + " plane " + std::to_string(p) +
                                              " (offsets in the plane): " + *d);
                    }
                }
            }
        }
        if (m_memory_comparable) {
            if (auto d = expanded_memory_difference(a.machine->expanded_memory(), b.machine->expanded_memory())) {
                differences.push_back("expanded memory: " + *d);
            }
        }
        const auto lines = [](const std::vector<pc98::TraceEvent>& events) {
            std::vector<std::string> text;
            for (const auto& e : events) {
                text.push_back(pc98::format_trace_event(e));
            }
            return text;
        };
        // Events that are the same read the same: only traces that differ are written out.
        if (auto d = a.trace == b.trace ? std::nullopt : line_difference(lines(a.trace), lines(b.trace))) {
            differences.push_back("trace: " + *d);
        }
        const pc98::Console& console_a = a.machine->console();
        const pc98::Console& console_b = b.machine->console();
        if (auto d = memory_difference(console_a.bytes(), console_b.bytes(), pc98::LinearAddress(0));
            d || console_a.written() != console_b.written() || console_a.digest() != console_b.digest()) {
            differences.push_back("console bytes: " + std::to_string(console_a.written()) + " against " +
                                  std::to_string(console_b.written()) + (d ? ", " + *d : ""));
        }
        for (const std::string& d : differences) {
            report(b.name, " differs from ", a.name, " after ", after, ": ", d);
        }
    }
}

// Calls

void ServiceMachine::call(std::uint16_t function, FarPtr block) {
    if (m_call_depth > 0) {
        // A routine of the test calls the service again, from inside the service.
        if (m_recording) {
            m_recording->steps.push_back(Step{Step::Kind::call, {}, {}, function, block});
        }
        client::raise_service_interrupt(*m_running->machine, function, block);
        return;
    }
    m_block_note.clear();  // a call that threw left its own
    run_everywhere("call " + std::to_string(function), [&](Resident& r) {
        if (r.program && m_block_note.empty()) {
            m_block_note = block_note(r, value_for(r, block));  // the block as carried over
        }
        client::raise_service_interrupt(*r.machine, function, value_for(r, block));
    });
    m_block_note.clear();
}

// LUMO3D.COM's own memory is its image but for its record: its code, its variables, its stack.
// A block there is read from bytes that the native resident's image holds otherwise. The
// client's stack below its stack pointer is anyone's scratch (an interrupt pushes there at any
// moment): the native resident pushes a hook's arguments and its own frames there, LUMO3D.COM
// runs on its own stack, so a block there is read from bytes that only one of them wrote. The
// service's vector holds each resident's entry point, whose bytes differ by where each lies.
// The far pointers a block can hold lie in its first 32 bytes, four bytes apart. A block, or
// what a pointer of it reaches, is looked at over its first 32 bytes (a matrix takes 18) as the
// service reads them, wrapping within the segment: one at offset FFFFh goes on at offset 0.
std::string ServiceMachine::block_note(const Resident& r, FarPtr block) const {
    const std::uint32_t record = r.record.linear().value;
    const std::uint32_t first = r.psp * 16u;
    const std::uint32_t end = first + dos_program::image_paragraphs * 16u;
    const auto own = [&](std::uint32_t p) {
        return p >= first && p < end && (p < record || p >= record + record_size);
    };
    const pc98::Registers& cpu = r.machine->cpu();
    const pc98::Machine::StackLimit limit = r.machine->stack_limit();
    const std::uint32_t stack_floor = cpu.ss * 16u + (limit.ss == cpu.ss ? limit.floor : 0u);
    const std::uint32_t stack_pointer = FarPtr::at(cpu.ss, cpu.sp).linear().value;
    const auto below_stack = [&](std::uint32_t p) { return p >= stack_floor && p < stack_pointer; };
    const auto vector = [](std::uint32_t p) { return p >= 4u * service_vector && p < 4u * service_vector + 4; };
    constexpr std::uint16_t looked_at_bytes = 32;
    const auto where = [&](FarPtr start) -> std::string {
        for (std::uint16_t i = 0; i < looked_at_bytes; ++i) {
            const std::uint32_t p = (start + i).linear().value;
            if (own(p)) {
                return r.name + "'s own memory)";
            }
            if (below_stack(p)) {
                return "the client's stack below its stack pointer)";
            }
            if (vector(p)) {
                return "the service's vector)";
            }
        }
        return "";
    };
    if (const std::string place = where(block); !place.empty()) {
        return " (the block lies in " + place;
    }
    for (std::uint16_t at = 0; at < 32; at += 4) {
        if (const std::string place = where(r.machine->memory().read_far(block + at)); !place.empty()) {
            return " (a pointer of the block reaches " + place;
        }
    }
    return "";
}

pc98::Registers ServiceMachine::call_expanded_memory(std::uint16_t ax, std::uint16_t bx, std::uint16_t dx) {
    run_everywhere("expanded-memory call " + std::to_string(ax >> 8), [&](Resident& r) {
        pc98::Registers& cpu = r.machine->cpu();
        cpu.ax = ax;
        cpu.bx = bx;
        cpu.dx = dx;
        r.machine->interrupt(0x67);
    });
    return native().machine->cpu();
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

void ServiceMachine::call_far(FarPtr routine, FarPtr first, FarPtr second) {
    run_everywhere("a far call", [&](Resident& r) {
        const FarPtr own_first = value_for(r, first);
        const FarPtr own_second = value_for(r, second);
        for (const std::uint16_t word : {own_second.segment, own_second.offset, own_first.segment, own_first.offset}) {
            r.machine->push16(word);
        }
        r.machine->call_far(value_for(r, routine));
        r.machine->release_stack(8);
    });
}

// Routines of the test

void ServiceMachine::set_far_routine(FarPtr at, const std::string& name, std::function<void()> body) {
    const std::size_t index = m_routines.size();
    m_routines.push_back(TestRoutine{name, std::move(body)});
    for (Resident& r : m_residents) {
        const bool native_run = &r == &native();
        r.machine->add_routine(value_for(r, at), {name, pc98::ReturnBy::retf, pc98::RoutineRole::program,
                                                  [this, index, native_run](pc98::Machine&) {
                                                      if (native_run) {
                                                          run_test_routine(index);
                                                      } else {
                                                          replay_test_routine(index);
                                                      }
                                                  }});
    }
}

void ServiceMachine::add_filler_routine(FarPtr at, FillerBody body) {
    set_far_routine(at, "client filler", [this, body = std::move(body)] {
        // Above the return address: the polygon, then the colour.
        const pc98::Registers& r = m_running ? m_running->machine->cpu() : native().machine->cpu();
        const FarPtr arguments = FarPtr::at(r.ss, static_cast<std::uint16_t>(r.sp + 4));
        body(read_far(arguments), read_far(arguments + 4));
    });
}

ServiceMachine::Place ServiceMachine::place_of(FarPtr at) const {
    const std::uint32_t linear = at.linear().value;
    const std::uint32_t record = native().record.linear().value;
    if (linear >= record && linear < record + record_size) {
        return Place{Place::Base::record, linear - record, 0};
    }
    if (m_recording) {
        for (std::size_t k = m_recording->pointers.size(); k-- > 0;) {
            const std::uint32_t base = m_recording->pointers[k].linear().value;
            if (linear >= base && linear < base + pointed_window) {
                return Place{Place::Base::pointer, linear - base, k};
            }
        }
    }
    const pc98::Registers& cpu = native().machine->cpu();
    const std::uint32_t stack = FarPtr::at(cpu.ss, cpu.sp).linear().value;
    if (linear >= stack && linear < stack + stack_window) {
        return Place{Place::Base::stack, linear - stack, 0};
    }
    return Place{Place::Base::linear, linear, 0};
}

FarPtr ServiceMachine::resolve(const Resident& r, Place place, const std::vector<FarPtr>& pointers) const {
    switch (place.base) {
        case Place::Base::record:
            return r.record + place.offset;
        case Place::Base::stack: {
            const pc98::Registers& cpu = r.machine->cpu();
            return FarPtr::at(cpu.ss, cpu.sp) + place.offset;
        }
        case Place::Base::pointer:
            if (place.pointer < pointers.size()) {
                return pointers[place.pointer] + place.offset;
            }
            break;
        case Place::Base::linear:
            break;
    }
    return FarPtr::at(static_cast<std::uint16_t>(place.offset >> 4), static_cast<std::uint16_t>(place.offset & 0xF));
}

void ServiceMachine::noted_read(FarPtr at, std::span<const std::uint8_t> bytes, Step::Kind kind) const {
    if (!m_recording) {
        return;
    }
    Step step{kind, place_of(at), {bytes.begin(), bytes.end()}, 0, {}};
    if (kind == Step::Kind::read_far) {
        const FarPtr value = FarPtr::from_u32(get_far(step.bytes, 0));
        if (is_service_memory(native(), value)) {
            m_recording->pointers.push_back(value);
            step.followed = true;
        }
        put_far(step.bytes, 0, symbolic(native(), value));
    }
    m_recording->steps.push_back(std::move(step));
}

void ServiceMachine::noted_write(FarPtr at, std::span<const std::uint8_t> bytes) {
    if (m_recording) {
        m_recording->steps.push_back(Step{Step::Kind::write, place_of(at), {bytes.begin(), bytes.end()}, 0, {}});
    }
}

// Memory that is neither the client's nor the resident's record nor a routine of it: where
// the service keeps records of its own, such as on its stack.
bool ServiceMachine::is_service_memory(const Resident& r, FarPtr value) const {
    const std::uint32_t linear = value.linear().value;
    const bool client = linear >= client_first.linear().value && linear < client_first.linear().value + client_bytes;
    return !client && !value.is_null() && !value.is_none() && symbolic(r, value) == value;
}

// In the native resident's run: the body runs, and what it does through this class is noted.
void ServiceMachine::run_test_routine(std::size_t routine) {
    RoutineCall& call = m_routine_calls.emplace_back(RoutineCall{routine, {}, {}});
    RoutineCall* outer = std::exchange(m_recording, &call);
    struct Restore {
        RoutineCall*& recording;
        RoutineCall* outer;
        ~Restore() { recording = outer; }
    } restore{m_recording, outer};
    m_routines[routine].body();
}

// In LUMO3D.COM's run: the same call, where the same reads see the same bytes (a far pointer
// read whole: the same routine or place of the resident, the same address, or memory of the
// service's own in both, which the routine then follows in each), then the same writes and
// calls.
void ServiceMachine::replay_test_routine(std::size_t routine) {
    Resident& r = *m_running;
    const std::string& name = m_routines[routine].name;
    if (m_replayed >= m_routine_calls.size()) {
        ++m_replayed;
        report(r.name, " differs from ", native().name, ": it calls the ", name, " once more than the native resident");
        return;
    }
    const std::size_t number = m_replayed++;
    const RoutineCall& call = m_routine_calls[number];
    const std::string which = "call " + std::to_string(number + 1) + " of the test's routines (" + name + ")";
    if (call.routine != routine) {
        report(r.name, " differs from ", native().name, " in ", which, ": the native resident called the ",
               m_routines[call.routine].name, " there");
        return;
    }
    std::vector<FarPtr> pointers;
    const auto differs = [&](const std::string& what) {
        report(r.name, " differs from ", native().name, " in ", which, ": ", what);
    };
    for (const Step& step : call.steps) {
        const FarPtr at = resolve(r, step.place, pointers);
        switch (step.kind) {
            case Step::Kind::read: {
                std::vector<std::uint8_t> seen(step.bytes.size());
                r.machine->memory().read_block(at, seen);
                if (auto d = memory_difference(seen, step.bytes, at.linear())) {
                    differs("what the routine read: " + *d);
                }
                break;
            }
            case Step::Kind::read_far: {
                const FarPtr seen = r.machine->memory().read_far(at);
                const FarPtr expected = FarPtr::from_u32(get_far(step.bytes, 0));
                if (step.followed) {
                    pointers.push_back(seen);
                }
                if (step.followed ? !is_service_memory(r, seen) : symbolic(r, seen) != expected) {
                    differs("a far pointer the routine read at " + std::to_string(at.linear().value) + ": " +
                            std::to_string(symbolic(r, seen).as_u32()) + " against " +
                            std::to_string(expected.as_u32()));
                }
                break;
            }
            case Step::Kind::write:
                r.machine->memory().write_block(at, step.bytes);
                break;
            case Step::Kind::call:
                client::raise_service_interrupt(*r.machine, step.function, step.block);
                break;
        }
    }
}

// The rest of the machine

void ServiceMachine::start_trace() {
    for (Resident& r : m_residents) {
        r.trace.clear();
        r.machine->set_trace_listener([&trace = r.trace](const pc98::TraceEvent& e) { trace.push_back(e); });
    }
}

const std::vector<pc98::TraceEvent>& ServiceMachine::trace() const {
    return native().trace;
}

std::vector<std::string> ServiceMachine::trace_lines() const {
    std::vector<std::string> lines;
    for (const auto& e : native().trace) {
        lines.push_back(pc98::format_trace_event(e));
    }
    return lines;
}

std::vector<std::uint8_t> ServiceMachine::console_bytes() const {
    return native().machine->console().bytes_since(m_console_start);
}

const pc98::Display& ServiceMachine::display() const {
    return native().machine->display();
}

std::vector<std::uint8_t> ServiceMachine::plane(std::uint8_t bank, std::uint8_t plane) const {
    const auto bytes = native().machine->display().graphics().plane(bank, plane);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void ServiceMachine::write_plane(std::uint8_t bank, std::uint8_t plane, std::span<const std::uint8_t> bytes) {
    const auto target = native().machine->display().graphics().plane(bank, plane);
    std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
}

pc98::Registers& ServiceMachine::registers() {
    return native().machine->cpu();
}

pc98::Machine& ServiceMachine::machine() {
    return *native().machine;
}

pc98::Machine& ServiceMachine::program_machine() {
    if (m_residents.size() == 1) {
        throw std::logic_error("this ServiceMachine has the native resident only: no LUMO3D.COM");
    }
    return *m_residents.back().machine;
}

}  // namespace lumo3d::testing
