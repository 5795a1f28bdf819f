#pragma once
// The clocks an 80386 would take for the x86 instructions the machine's processor runs, from
// Intel's published 80386 timings by instruction form (docs/cycle-estimate.md gives the table,
// its source and its assumptions). An estimate, not a simulation: no wait states, no cache,
// every instruction prefetched and decoded when its turn comes.
//
// CycleEstimate watches instructions as InstructionCounting's observer sees them. What only
// the next instruction tells (whether a jump was taken, the `m` term of a control transfer,
// how often a string instruction repeated) is settled when the next one arrives; finish()
// settles the last.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "pc98/memory.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::pc98 {

// How an instruction form is timed.
enum class TimingKind : std::uint8_t {
    fixed,     // `clocks`
    transfer,  // `clocks` + m, always taken (JMP, CALL, RET)
    branch,    // `clocks` + m when taken, `not_taken` when not (Jcc, LOOP, JCXZ)
    repeated,  // `clocks` + `per_repetition` × the repetitions (REP string instructions)
    unknown,   // a form the table does not have: `clocks` as a guess, and counted
};

struct InstructionTiming {
    TimingKind kind = TimingKind::fixed;
    std::uint32_t clocks = 0;
    std::uint32_t not_taken = 0;
    std::uint32_t per_repetition = 0;
    std::uint32_t length = 0;      // in bytes
    std::uint32_t components = 0;  // what the instruction adds to a transfer's `m` when it is next
};

// The timing of the instruction `bytes` begins with, decoded as real-mode code; a form the
// decoder does not know is `unknown` of length 1.
InstructionTiming instruction_timing(std::span<const std::uint8_t> bytes);

// The clocks of one run of an instruction: `taken` for a branch, `repetitions` for a repeated
// string instruction, `next_components` the `m` of a transfer.
std::uint64_t clocks_of(const InstructionTiming& timing, bool taken, std::uint32_t repetitions,
                        std::uint32_t next_components);

class CycleEstimate {
public:
    explicit CycleEstimate(const Memory& memory) : m_memory(memory) {}

    // An observer for InstructionCounting::start_counting that feeds this estimate; it refers
    // to this object, which must outlive the counting.
    InstructionCounting::Observer observer();
    void see(LinearAddress at, std::uint32_t length, bool again);
    // Settles the last instruction seen: a branch as not taken, a transfer with m = 1.
    void finish();
    // From zero.
    void reset();

    std::uint64_t clocks() const { return m_clocks; }
    std::uint64_t instructions() const { return m_instructions; }
    // Instructions whose form the table does not have (timed by a guess).
    std::uint64_t unknown_forms() const { return m_unknown; }

private:
    struct Decoded {
        std::vector<std::uint8_t> bytes;
        InstructionTiming timing;
    };
    struct Pending {
        const InstructionTiming* timing;
        std::uint32_t address;
        std::uint32_t repetitions;
    };
    const InstructionTiming& decoded(std::uint32_t at, std::uint32_t length);
    void settle(bool taken, std::uint32_t next_components);

    const Memory& m_memory;
    std::unordered_map<std::uint32_t, Decoded> m_cache;  // by linear address, checked against its bytes
    std::vector<std::uint8_t> m_bytes;
    bool m_has_pending = false;
    Pending m_pending{};
    std::uint64_t m_clocks = 0;
    std::uint64_t m_instructions = 0;
    std::uint64_t m_unknown = 0;
};

}  // namespace lumo3d::pc98
