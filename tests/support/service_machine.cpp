#include "tests/support/service_machine.hpp"

#include <algorithm>
#include <stdexcept>

#include "pc98/dos/dos.hpp"
#include "resident/resident_data.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d::testing {

ServiceMachine::ServiceMachine() : m_machine(tools::make_fresh_machine()) {
    const auto status = m_machine->dos().run_command("LUMO3D");
    if (!status || status->code != 0 || status->how != pc98::Termination::resident) {
        throw std::runtime_error("LUMO3D did not install");
    }
    m_client = std::make_unique<client::ServiceClient>(*m_machine, block_memory);
    m_records = std::make_unique<client::RecordBuilder>(m_machine->memory(),
                                                        [this](std::uint32_t bytes) { return allocate(bytes); });
    m_console_start = m_machine->console().bytes().size();
}

ServiceMachine::~ServiceMachine() = default;

void ServiceMachine::write8(FarPtr at, std::uint8_t v) { m_machine->memory().write8(at, v); }
void ServiceMachine::write16(FarPtr at, std::uint16_t v) { m_machine->memory().write16(at, v); }
void ServiceMachine::write32(FarPtr at, std::uint32_t v) { m_machine->memory().write32(at, v); }
void ServiceMachine::write_far(FarPtr at, FarPtr v) { m_machine->memory().write_far(at, v); }
void ServiceMachine::write_block(FarPtr at, std::span<const std::uint8_t> bytes) {
    m_machine->memory().write_block(at, bytes);
}
void ServiceMachine::write_words(FarPtr at, std::span<const std::int16_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        write16(at + static_cast<std::uint32_t>(2 * i), static_cast<std::uint16_t>(words[i]));
    }
}
void ServiceMachine::fill(FarPtr at, std::uint32_t count, std::uint8_t value) {
    m_machine->memory().fill(at, count, value);
}
std::uint8_t ServiceMachine::read8(FarPtr at) const { return m_machine->memory().read8(at); }
std::uint16_t ServiceMachine::read16(FarPtr at) const { return m_machine->memory().read16(at); }
std::uint32_t ServiceMachine::read32(FarPtr at) const { return m_machine->memory().read32(at); }
FarPtr ServiceMachine::read_far(FarPtr at) const { return m_machine->memory().read_far(at); }
std::vector<std::uint8_t> ServiceMachine::read_block(FarPtr at, std::uint32_t count) const {
    std::vector<std::uint8_t> bytes(count);
    m_machine->memory().read_block(at, bytes);
    return bytes;
}
std::vector<std::int16_t> ServiceMachine::read_words(FarPtr at, std::uint16_t count) const {
    std::vector<std::int16_t> words(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        words[i] = static_cast<std::int16_t>(read16(at + 2u * i));
    }
    return words;
}

void ServiceMachine::write_vector3(FarPtr at, const Vector3& v) { m_records->write_vector3(at, v); }
void ServiceMachine::write_long_vector3(FarPtr at, const LongVector3& v) { m_records->write_long_vector3(at, v); }
void ServiceMachine::write_matrix3(FarPtr at, const Matrix3& m) { m_records->write_matrix3(at, m); }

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
    const FarPtr at{static_cast<std::uint16_t>(linear & 15), static_cast<std::uint16_t>(linear >> 4)};
    fill(at, bytes, 0);
    return at;
}

client::BuiltEnvironment ServiceMachine::set_standard_environment(const client::EnvironmentCapacity& capacity) {
    const client::BuiltEnvironment environment = m_records->add_environment(capacity);
    m_client->set_environment(environment.record);
    return environment;
}

FarPtr ServiceMachine::state_address() const { return resident_data() + resident_field::state; }

void ServiceMachine::set_far_routine(FarPtr at, const std::string& name, std::function<void()> body) {
    m_machine->add_routine(at, {name, pc98::ReturnBy::retf, pc98::RoutineRole::program,
                                [body = std::move(body)](pc98::Machine&) { body(); }});
}

void ServiceMachine::call(std::uint16_t function, FarPtr block) { m_client->call(function, block); }

pc98::Registers ServiceMachine::call_expanded_memory(std::uint16_t ax, std::uint16_t bx, std::uint16_t dx) {
    pc98::Registers& r = m_machine->cpu();
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    m_machine->interrupt(0x67);
    return r;
}

void ServiceMachine::call_with_words(std::uint16_t function, std::span<const std::uint16_t> words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        write16(block_memory + static_cast<std::uint32_t>(2 * i), words[i]);
    }
    call(function, block_memory);
}

FarPtr ServiceMachine::resident_data() const {
    // The native resident keeps its data one paragraph above the service entry's stub.
    return FarPtr{0, static_cast<std::uint16_t>(m_machine->vector(0x7A).segment + 1)};
}

std::vector<std::uint8_t> ServiceMachine::resident_bytes() const {
    return read_block(resident_data(), sizeof(ResidentData));
}

void ServiceMachine::add_filler_routine(FarPtr at, FillerBody body) {
    set_far_routine(at, "client filler", [this, body = std::move(body)] {
        // Above the return address: the polygon, then the colour.
        const pc98::Registers& r = m_machine->cpu();
        const FarPtr arguments{static_cast<std::uint16_t>(r.sp + 4), r.ss};
        body(read_far(arguments), read_far(arguments + 4));
    });
}

void ServiceMachine::call_far(FarPtr routine, FarPtr first, FarPtr second) {
    for (const std::uint16_t word : {second.segment, second.offset, first.segment, first.offset}) {
        m_machine->push16(word);
    }
    m_machine->call_far(routine);
    m_machine->release_stack(8);
}

std::vector<std::uint8_t> ServiceMachine::plane(std::uint8_t bank, std::uint8_t plane) const {
    const auto bytes = m_machine->display().graphics().plane(bank, plane);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void ServiceMachine::write_plane(std::uint8_t bank, std::uint8_t plane, std::span<const std::uint8_t> bytes) {
    const auto target = m_machine->display().graphics().plane(bank, plane);
    std::copy_n(bytes.begin(), std::min(bytes.size(), target.size()), target.begin());
}


void ServiceMachine::start_trace() {
    m_trace.clear();
    m_machine->set_trace_listener([this](const pc98::TraceEvent& e) { m_trace.push_back(e); });
}

std::vector<std::string> ServiceMachine::trace_lines() const {
    std::vector<std::string> lines;
    for (const auto& e : m_trace) {
        lines.push_back(pc98::format_trace_event(e));
    }
    return lines;
}

std::vector<std::uint8_t> ServiceMachine::console_bytes() const {
    const auto& all = m_machine->console().bytes();
    return std::vector<std::uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(m_console_start), all.end());
}

}  // namespace lumo3d::testing
