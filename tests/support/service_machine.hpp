#pragma once
// A fresh machine with the service installed by running LUMO3D at the DOS prompt, seen from a
// client program: the calls below run as that client, on its stack, through interrupt 7Ah.
//
// Tests that drive the service through INT 7Ah go through this class only (memory writes and
// reads, calls, the trace), so that the same test can run against one build of the resident or
// against both at once. Which, the environment of the test program says (residents_under_test):
//   - by default, one machine with the native resident: the behaviour tests;
//   - with LUMO3D_TEST_RESIDENTS=both, the parity suite (ctest's tests named parity.*, which
//     run every test program of the service again so): two machines with an x86 processor
//     each, one with the native resident, which the test sees, and one with LUMO3D.COM, the
//     16-bit build, running on the processor, compared after every call as below.
//   - Before each call, what the test did to the native machine's client memory (2000h-9FFFh),
//     the resident's record, the graphics planes, the pages of expanded memory and the
//     registers is carried over.
//   - Each call runs on both. A routine of the test that the service calls (set_far_routine)
//     runs in the native resident's call; in LUMO3D.COM's call it is replayed: the same calls
//     in the same order, the same reads seeing the same bytes (its arguments on the stack
//     among them), the same writes and nested service calls.
//   - After each call the two must have left the same: client memory, the vector table and
//     the resident's record (far pointers to its routines and hook fields compared by the
//     routine they designate), the planes, expanded memory
//     (its pages and its mapping), the registers, the
//     trace and the console bytes, and ended the same way (returned, ended the program with the
//     same exit code, or a machine fault). After a program exit the registers are not compared
//     (they are those inside the service), after a machine fault neither registers nor memory
//     (each build stopped partway, where its own stack ran out).
// Any difference fails the test, with a line that says where.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "fixmath/vector_types.hpp"
#include "pc98/display/display.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_snapshot.hpp"
#include "pc98/trace.hpp"
#include "pc98/x86_processor.hpp"
#include "platform/routine.hpp"

namespace lumo3d::testing {

using pc98::FarPtr;

// Which builds of the resident a ServiceMachine installs.
enum class Residents : std::uint8_t { native, both };

// LUMO3D_TEST_RESIDENTS: unset, empty or "native" is the native resident alone, "both" adds
// LUMO3D.COM; anything else throws std::invalid_argument.
Residents residents_under_test();

class ServiceMachine {
public:
    // Parameter blocks go at 2000:0000; allocate() hands out client memory from 2010:0000 on.
    static constexpr FarPtr block_memory = FarPtr::at(0x2000, 0x0000);
    static constexpr FarPtr client_memory = FarPtr::at(0x2010, 0x0000);

    // Where the differences go, one line each: by default each fails the running test.
    using DifferenceHandler = std::function<void(const std::string&)>;
    // The machine beside the native resident's: LUMO3D.COM's, or, for telling a difference of
    // layout from a fault, a second native resident that lies elsewhere in memory.
    // moved_program is LUMO3D.COM laid out elsewhere.
    enum class Partner : std::uint8_t { program, moved_native, moved_program };

    // The native resident alone, or beside LUMO3D.COM (Residents::both).
    explicit ServiceMachine(Residents residents = residents_under_test());
    // Both machines' x86 processors get `instruction_budget` (see pc98/x86_processor.hpp).
    ServiceMachine(Partner partner, DifferenceHandler handler,
                   std::uint64_t instruction_budget = pc98::default_instruction_budget);
    ~ServiceMachine();
    static void report_as_test_failure(const std::string& difference);
    // Back to the moment the service was installed, as a ServiceMachine just built is (the same
    // residents, the same handler), without building and installing anything again: each
    // machine is put back as it saved itself then (pc98::Machine::restore), and what this class
    // kept since (routines of the test, the trace, allocations) is dropped. Between calls only.
    void reset();
    ServiceMachine(const ServiceMachine&) = delete;
    ServiceMachine& operator=(const ServiceMachine&) = delete;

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
    // returns with RETF. The service's hooks hold such addresses. The body reaches the machine
    // through this class (reads, writes, calls), so that LUMO3D.COM's run can replay it.
    void set_far_routine(FarPtr at, const std::string& name, std::function<void()> body);

    // INT 7Ah with AX = function and BX:CX = block; a block in the native resident's record is
    // the same place of each resident's record.
    void call(std::uint16_t function, FarPtr block = FarPtr{});
    // Lays out a block of words at block_memory and calls the function with it.
    void call_with_words(std::uint16_t function, std::span<const std::uint16_t> words);
    // INT n with the registers as registers() holds them.
    void interrupt(std::uint8_t vector);
    client::ServiceClient& client() { return *m_client; }
    // INT 67h, the expanded-memory manager, as the client calls it (on both machines); the
    // registers it returns.
    pc98::Registers call_expanded_memory(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0);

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

    // A far routine (set_far_routine) called as a polygon filler is: its two far pointer
    // arguments (the polygon, then the colour) are handed to `body`.
    using FillerBody = std::function<void(FarPtr polygon, FarPtr colour)>;
    void add_filler_routine(FarPtr at, FillerBody body);
    // A far call from the client to `routine` with two far pointer arguments, the first
    // pushed last, removed again after the return.
    void call_far(FarPtr routine, FarPtr first, FarPtr second);

    // The display hardware: its devices' state, and the bytes of one plane of a bank (page),
    // 32 KB, whatever the drawing page and the charger.
    const pc98::Display& display() const;
    std::vector<std::uint8_t> plane(std::uint8_t bank, std::uint8_t plane) const;
    void write_plane(std::uint8_t bank, std::uint8_t plane, std::span<const std::uint8_t> bytes);

    // The client's registers: those of the native resident's machine, given to both for a call.
    pc98::Registers& registers();
    void set_difference_handler(DifferenceHandler handler) { m_report = std::move(handler); }

    // The native resident's machine. What a test does to it directly beyond the memory and
    // registers carried over, LUMO3D.COM does not see: go through the calls above.
    pc98::Machine& machine();
    // LUMO3D.COM's machine, for the tests of the comparison itself; throws std::logic_error
    // with the native resident alone.
    pc98::Machine& program_machine();

private:
    // One machine with one build of the resident installed.
    struct Resident {
        std::string name;
        std::unique_ptr<pc98::Machine> machine;
        FarPtr record;
        std::array<FarPtr, platform::routine_count> routines;
        std::vector<pc98::TraceEvent> trace;
        std::uint16_t psp = 0;                             // the resident's own PSP, which its record holds
        std::unique_ptr<pc98::MachineSnapshot> installed;  // the machine once the service is installed
        bool program = false;                              // LUMO3D.COM, not the native resident
    };

    // Where a routine of the test read or wrote: in the resident's record, on the stack above
    // its return address, behind a far pointer it read before (into memory of the service's
    // own, such as a record on the service's stack), or anywhere else; so that the replay finds
    // the same place in the other machine.
    struct Place {
        enum class Base : std::uint8_t { linear, record, stack, pointer } base = Base::linear;
        std::uint32_t offset = 0;
        std::size_t pointer = 0;  // which far pointer read of the routine call
    };
    struct Step {
        enum class Kind : std::uint8_t { read, read_far, write, call } kind = Kind::read;
        Place place;
        std::vector<std::uint8_t> bytes;  // what the read saw, what the write wrote
        std::uint16_t function = 0;       // a call: AX and BX:CX
        FarPtr block;
        bool followed = false;  // a far pointer read into memory of the service's own
    };
    // One call of a routine of the test in the native resident's run.
    struct RoutineCall {
        std::size_t routine = 0;
        std::vector<Step> steps;
        std::vector<FarPtr> pointers;  // the followed far pointers it read, in order
    };
    struct TestRoutine {
        std::string name;
        std::function<void()> body;
    };

    class Target final : public client::ServiceTarget {
    public:
        explicit Target(ServiceMachine& service) : m_service(service) {}
        void write16(FarPtr at, std::uint16_t value) override { m_service.write16(at, value); }
        void write32(FarPtr at, std::uint32_t value) override { m_service.write32(at, value); }
        void write_far(FarPtr at, FarPtr value) override { m_service.write_far(at, value); }
        void call(std::uint16_t function, FarPtr block) override { m_service.call(function, block); }

    private:
        ServiceMachine& m_service;
    };

    static Resident native_resident(const std::string& name, std::uint16_t below, std::uint64_t budget);
    static Resident program_resident(const std::string& name, std::uint16_t below, std::uint64_t budget);
    ServiceMachine(std::optional<Partner> partner, DifferenceHandler handler, std::uint64_t instruction_budget);
    template <typename... Parts>
    void report(const Parts&... parts) const {
        std::ostringstream line;
        (line << ... << parts) << m_block_note;
        m_report(line.str());
    }

    // A block in LUMO3D.COM's memory outside its record (its code, variables, stack), or whose
    // far pointers reach there: the service reads its parameters from, or writes its results
    // over, what the native resident keeps elsewhere, so a difference in such a call is by
    // design, and says so.
    std::string block_note(const Resident& r, FarPtr block) const;
    std::string m_block_note;  // for the call running now

    Resident& native() { return m_residents.front(); }
    const Resident& native() const { return m_residents.front(); }
    pc98::Memory& memory() { return native().machine->memory(); }
    const pc98::Memory& memory() const { return native().machine->memory(); }

    FarPtr value_for(const Resident& r, FarPtr value) const;
    FarPtr symbolic(const Resident& r, FarPtr value) const;
    std::vector<std::uint8_t> record_bytes_of(const Resident& r) const;
    void carry_over();
    template <typename Action>
    void run_everywhere(const std::string& what, const Action& action);
    void compare(const std::string& after) const;

    void noted_read(FarPtr at, std::span<const std::uint8_t> bytes, Step::Kind kind = Step::Kind::read) const;
    void noted_write(FarPtr at, std::span<const std::uint8_t> bytes);
    Place place_of(FarPtr at) const;
    FarPtr resolve(const Resident& r, Place place, const std::vector<FarPtr>& pointers) const;
    bool is_service_memory(const Resident& r, FarPtr value) const;
    void run_test_routine(std::size_t routine);
    void replay_test_routine(std::size_t routine);

    DifferenceHandler m_report;
    std::vector<Resident> m_residents;
    Target m_target{*this};
    std::unique_ptr<client::ServiceClient> m_client;
    std::unique_ptr<client::RecordBuilder> m_records;
    std::uint64_t m_console_start = 0;
    std::uint32_t m_next_free = 0;
    bool m_registers_comparable = true;
    bool m_memory_comparable = true;

    std::vector<TestRoutine> m_routines;
    // The routine calls of the current call, in the order they began; where the native run
    // records the steps of the routine that is running, and how far the replay is.
    std::deque<RoutineCall> m_routine_calls;
    RoutineCall* m_recording = nullptr;
    std::size_t m_replayed = 0;
    Resident* m_running = nullptr;
    std::size_t m_call_depth = 0;
};

}  // namespace lumo3d::testing
