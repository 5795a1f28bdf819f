#pragma once
// A fresh machine with the service installed by running LUMO3D at the DOS prompt, seen from a
// client program: the calls below run as that client, on its stack, through interrupt 7Ah.
//
// Tests that drive the service through INT 7Ah go through this class only (memory writes and
// reads, calls, the trace), and so run against both builds of the resident at once: behind it
// are two machines, both with an x86 processor, one with the native resident, one with
// LUMO3D.COM (the 16-bit build) running on it. Every write and call goes to both; reads come from the native
// one. After every call and at the end of the test the two must have left the same: client
// memory 2000h-9FFFh, registers, the trace, console bytes and the resident's record (the two
// hook fields compared by the routine they designate). Any difference fails the test.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/service_client.hpp"
#include "pc98/machine.hpp"
#include "pc98/trace.hpp"
#include "platform/routine.hpp"

namespace lumo3d::testing {

using pc98::FarPtr;

class ServiceMachine {
public:
    // Parameter blocks go at 2000:0000; allocate() hands out client memory from 2010:0000 on.
    static constexpr FarPtr block_memory{0x0000, 0x2000};
    static constexpr FarPtr client_memory{0x0000, 0x2010};

    ServiceMachine();
    ~ServiceMachine();
    ServiceMachine(const ServiceMachine&) = delete;
    ServiceMachine& operator=(const ServiceMachine&) = delete;

    // Memory of the client, as bytes, words, doublewords and far pointers. An address inside the
    // resident's record means the same field of the other resident's record, and a far pointer
    // to one of the native resident's routines the same routine of LUMO3D.COM.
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

    // `bytes` of fresh client memory, paragraph-aligned, zero-filled.
    FarPtr allocate(std::uint32_t bytes);

    // INT 7Ah with AX = function and BX:CX = block.
    void call(std::uint16_t function, FarPtr block = FarPtr{});
    // Lays out a block of words at block_memory and calls the function with it.
    void call_with_words(std::uint16_t function, std::span<const std::uint16_t> words);
    // INT n with the registers as registers() holds them.
    void interrupt(std::uint8_t vector);
    client::ServiceClient& client() { return *m_client; }

    // Recording of port outputs and BIOS/DOS calls from now on.
    void start_trace();
    const std::vector<pc98::TraceEvent>& trace() const;
    std::vector<std::string> trace_lines() const;
    // Console bytes written since the service was installed.
    std::vector<std::uint8_t> console_bytes() const;

    // The resident's data record (identifier, own_psp, output buffer, ServiceState), for tests
    // that look at the service's state.
    FarPtr resident_data() const;
    std::vector<std::uint8_t> resident_bytes() const;

    // The client's registers: those of the native resident's machine, given to both for a call.
    pc98::Registers& registers();
    // The native resident's machine. What a test does to it directly, LUMO3D.COM does not see,
    // and the comparison reports that as a difference: go through the calls above.
    pc98::Machine& machine();

private:
    // One machine with one build of the resident installed.
    struct Resident {
        std::string name;
        std::unique_ptr<pc98::Machine> machine;
        FarPtr record;
        std::array<FarPtr, platform::routine_count> routines;
        std::vector<pc98::TraceEvent> trace;
    };

    class Target final : public client::ServiceTarget {
    public:
        explicit Target(ServiceMachine& service) : m_service(service) {}
        void write16(FarPtr at, std::uint16_t value) override { m_service.write16(at, value); }
        void write_far(FarPtr at, FarPtr value) override { m_service.write_far(at, value); }
        void call(std::uint16_t function, FarPtr block) override { m_service.call(function, block); }

    private:
        ServiceMachine& m_service;
    };

    Resident& native() { return m_residents.front(); }
    const Resident& native() const { return m_residents.front(); }
    FarPtr on(const Resident& r, FarPtr at) const;
    FarPtr value_for(const Resident& r, FarPtr value) const;
    template <typename Action>
    void everywhere(const Action& action);
    template <typename Action>
    void run_everywhere(const std::string& what, const Action& action);
    void compare(const std::string& after) const;

    std::vector<Resident> m_residents;
    Target m_target{*this};
    std::unique_ptr<client::ServiceClient> m_client;
    std::size_t m_console_start = 0;
    std::uint32_t m_next_free = 0;
    bool m_registers_comparable = true;
};

}  // namespace lumo3d::testing
