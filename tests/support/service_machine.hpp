#pragma once
// A fresh machine with the service installed by running LUMO3D at the DOS prompt, seen from a
// client program: the calls below run as that client, on its stack, through interrupt 7Ah.
//
// Tests that drive the service through INT 7Ah go through this class only (memory writes and
// reads, calls, the trace), so the same test can run against every build of the resident.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "fixmath/vector_types.hpp"
#include "pc98/machine.hpp"
#include "pc98/trace.hpp"

namespace lumo3d::testing {

using pc98::FarPtr;

class ServiceMachine {
public:
    // Parameter blocks go at 2000:0000; allocate() hands out client memory from 2010:0000 on.
    static constexpr FarPtr block_memory{0x0000, 0x2000};
    static constexpr FarPtr client_memory{0x0000, 0x2010};

    ServiceMachine();
    ~ServiceMachine();

    // Memory of the client, as bytes, words, doublewords and far pointers.
    void write8(FarPtr at, std::uint8_t v);
    void write16(FarPtr at, std::uint16_t v);
    void write32(FarPtr at, std::uint32_t v);
    void write_far(FarPtr at, FarPtr v);
    void write_block(FarPtr at, std::span<const std::uint8_t> bytes);
    void write_words(FarPtr at, std::span<const std::int16_t> words);
    void fill(FarPtr at, std::uint32_t count, std::uint8_t value);
    std::uint8_t read8(FarPtr at) const;
    std::uint16_t read16(FarPtr at) const;
    std::uint32_t read32(FarPtr at) const;
    FarPtr read_far(FarPtr at) const;
    std::vector<std::uint8_t> read_block(FarPtr at, std::uint32_t count) const;
    std::vector<std::int16_t> read_words(FarPtr at, std::uint16_t count) const;
    // The vector and matrix records, little-endian as the service reads them.
    void write_vector3(FarPtr at, const Vector3& v);
    void write_long_vector3(FarPtr at, const LongVector3& v);
    void write_matrix3(FarPtr at, const Matrix3& m);
    Vector3 read_vector3(FarPtr at) const;
    LongVector3 read_long_vector3(FarPtr at) const;
    Matrix3 read_matrix3(FarPtr at) const;

    // `bytes` of fresh client memory, paragraph-aligned, zero-filled.
    FarPtr allocate(std::uint32_t bytes);

    // Builders of scene records and environments in memory from allocate().
    client::RecordBuilder& records() { return *m_records; }
    // An environment with room for `capacity`, the standard sine and cosine tables, handed
    // over with function 13.
    client::BuiltEnvironment set_standard_environment(const client::EnvironmentCapacity& capacity = {});

    // Where the installed service keeps its ServiceState; its fields are read at offsetof().
    FarPtr state_address() const;

    // A far routine written in C++ at `at`, in place of whatever routine was there; it
    // returns with RETF. The service's hooks hold such addresses.
    void set_far_routine(FarPtr at, const std::string& name, std::function<void()> body);

    // INT 7Ah with AX = function and BX:CX = block.
    void call(std::uint16_t function, FarPtr block = FarPtr{});
    // Lays out a block of words at block_memory and calls the function with it.
    void call_with_words(std::uint16_t function, std::span<const std::uint16_t> words);
    client::ServiceClient& client() { return *m_client; }
    // INT 67h, the expanded-memory manager, as the client calls it; the registers it returns.
    pc98::Registers call_expanded_memory(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0);

    // Recording of port outputs and BIOS/DOS calls from now on.
    void start_trace();
    const std::vector<pc98::TraceEvent>& trace() const { return m_trace; }
    std::vector<std::string> trace_lines() const;
    // Console bytes written since the service was installed.
    std::vector<std::uint8_t> console_bytes() const;

    // The resident's data record (identifier, own_psp, output buffer, ServiceState), for tests
    // that look at the service's state.
    FarPtr resident_data() const;
    std::vector<std::uint8_t> resident_bytes() const;

    // A far routine (set_far_routine) called as a polygon filler is: its two far pointer
    // arguments (the polygon, then the colour) are handed to `body`.
    using FillerBody = std::function<void(FarPtr polygon, FarPtr colour)>;
    void add_filler_routine(FarPtr at, FillerBody body);
    // A far call from the client to `routine` with two far pointer arguments, the first
    // pushed last, removed again after the return.
    void call_far(FarPtr routine, FarPtr first, FarPtr second);

    // The display hardware: its devices' state, and the bytes of one plane of a bank (page),
    // 32 KB, whatever the drawing page and the charger.
    const pc98::Display& display() const { return m_machine->display(); }
    std::vector<std::uint8_t> plane(std::uint8_t bank, std::uint8_t plane) const;
    void write_plane(std::uint8_t bank, std::uint8_t plane, std::span<const std::uint8_t> bytes);

    pc98::Registers& registers() { return m_machine->cpu(); }
    pc98::Machine& machine() { return *m_machine; }

private:
    std::unique_ptr<pc98::Machine> m_machine;
    std::unique_ptr<client::ServiceClient> m_client;
    std::unique_ptr<client::RecordBuilder> m_records;
    std::vector<pc98::TraceEvent> m_trace;
    std::size_t m_console_start = 0;
    std::uint32_t m_next_free = 0;
};

}  // namespace lumo3d::testing
