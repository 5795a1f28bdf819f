#pragma once
// Routines written in C++ that the machine runs as if they were code in its memory. Each one
// owns a one-byte trap stub at a real address: IRET (CFh) for an interrupt routine, RETF (CBh)
// for a far routine. Vectors and far code pointers hold the stub's address, so they are saved,
// chained, compared and restored exactly as on the real machine.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc98/address.hpp"

namespace lumo3d::pc98 {

class Machine;

enum class ReturnBy : std::uint8_t { iret, retf };

// A system service (BIOS, DOS, expanded memory) shows in the call trace and hands its status
// flags (carry, zero) back to the caller; any other routine returns the flags it was given.
enum class RoutineRole : std::uint8_t { system_service, program };

struct NativeRoutine {
    std::string name;
    ReturnBy return_by = ReturnBy::iret;
    RoutineRole role = RoutineRole::program;
    std::function<void(Machine&)> body;
};

inline constexpr std::uint8_t iret_opcode = 0xCF;
inline constexpr std::uint8_t retf_opcode = 0xCB;

class NativeRoutines {
public:
    void add(LinearAddress at, NativeRoutine routine) {
        if (auto it = m_routines.find(at.value); it != m_routines.end()) {
            retire(it);
        }
        m_routines.emplace(at.value, std::move(routine));
        changed();
    }
    // Through a small cache of the routines found last: a frame's interrupts and calls reach
    // the same few stubs again and again.
    const NativeRoutine* find(LinearAddress at) const {
        Found::Slot& cached = m_found.slots[at.value % Found::size];
        if (cached.routine != nullptr && cached.address == at.value) {
            return cached.routine;
        }
        auto it = m_routines.find(at.value);
        if (it == m_routines.end()) {
            return nullptr;
        }
        cached = Found::Slot{at.value, &it->second};
        return cached.routine;
    }
    // Forget the routines whose stubs lie in [first, first + size): their memory was released.
    void remove_range(LinearAddress first, std::uint32_t size) {
        for (auto it = m_routines.lower_bound(first.value); it != m_routines.end() && it->first < first.value + size;) {
            retire(it++);
        }
        changed();
    }
    // Back to the routines of a copy made before (Machine::restore); the generation moves on, so
    // that a processor looks at the stubs again.
    void restore(const NativeRoutines& saved) {
        while (!m_routines.empty()) {
            retire(m_routines.begin());
        }
        m_routines = saved.m_routines;
        changed();
    }
    // While one lives, a routine that goes away (removed, replaced, restored over) is kept until
    // the outermost one ends: a body may take away the routine it runs in, or the one that called
    // it, and so a running body is called where it stands instead of through a copy.
    class Running {
    public:
        explicit Running(NativeRoutines& routines) : m_routines(routines) { ++m_routines.m_running; }
        ~Running() {
            if (--m_routines.m_running == 0 && !m_routines.m_retired.nodes.empty()) {
                m_routines.m_retired.nodes.clear();
            }
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;

    private:
        NativeRoutines& m_routines;
    };

    // Changes whenever a routine comes or goes, so a processor can tell that its list is stale.
    std::uint32_t generation() const { return m_generation; }
    template <typename Visit>
    void for_each_stub(Visit visit) const {
        for (const auto& [address, routine] : m_routines) {
            visit(LinearAddress(address));
        }
    }

private:
    // Routines found, by stub address modulo `size`; a copy of the table starts with none, as
    // the slots point into the table's own entries.
    struct Found {
        struct Slot {
            std::uint32_t address = 0;
            const NativeRoutine* routine = nullptr;
        };
        static constexpr std::uint32_t size = 16;
        Found() = default;
        Found(const Found&) {}
        Found& operator=(const Found&) {
            clear();
            return *this;
        }
        void clear() { slots = {}; }
        std::array<Slot, size> slots{};
    };

    using Table = std::map<std::uint32_t, NativeRoutine>;

    // Routines taken away while a body runs; a copy of the table holds none.
    struct Retired {
        Retired() = default;
        Retired(const Retired&) {}
        Retired& operator=(const Retired&) { return *this; }
        std::vector<Table::node_type> nodes;
    };

    void retire(Table::iterator it) {
        if (m_running > 0) {
            m_retired.nodes.push_back(m_routines.extract(it));
        } else {
            m_routines.erase(it);
        }
    }
    void changed() {
        m_found.clear();
        ++m_generation;
    }

    Table m_routines;
    std::uint32_t m_generation = 0;
    mutable Found m_found;
    int m_running = 0;  // bodies running now, of Running
    Retired m_retired;
};

}  // namespace lumo3d::pc98
