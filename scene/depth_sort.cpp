#include "scene/depth_sort.hpp"

#include "platform/assembly_routine.hpp"
#include "scene/record_array.hpp"
#include "scene/selection_replay.hpp"

namespace lumo3d {

namespace {

using Wrap = FarSpan::Wrap;

std::uint32_t array_bytes(std::int16_t last, std::uint16_t entry) {
    return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(last)) + 1u) * entry;
}

// Keys and companions in client memory for the replays: entry i at base + i * size in 16-bit
// offset arithmetic, as array_element addresses them, each access taking a wrap at the
// segment's end as it comes. One type for both companion sizes keeps one copy of each replay.
class ClientEntries {
public:
    ClientEntries(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions, std::uint16_t companion_entry)
        : m_keys(p.span(keys, array_bytes(last, 4))),
          m_companions(p.span(companions, array_bytes(last, companion_entry))),
          m_companion_entry(companion_entry) {}

    std::int32_t key(std::uint16_t i) const { return static_cast<std::int32_t>(m_keys.load32(4u * i)); }
    void swap(std::uint16_t i, std::uint16_t m) {
        const std::uint32_t a = std::uint32_t{m_companion_entry} * i;
        const std::uint32_t b = std::uint32_t{m_companion_entry} * m;
        if (m_companion_entry == 4) {
            exchange32(m_companions, a, b);
        } else {
            const std::uint16_t c = m_companions.load16(a);
            m_companions.store16(a, m_companions.load16(b));
            m_companions.store16(b, c);
        }
        exchange32(m_keys, 4u * i, 4u * m);
    }

private:
    static void exchange32(FarSpan& span, std::uint32_t a, std::uint32_t b) {
        const std::uint32_t x = span.load32(a);
        span.store32(a, span.load32(b));
        span.store32(b, x);
    }

    FarSpan m_keys;
    FarSpan m_companions;
    std::uint16_t m_companion_entry;
};

// The plain selection sort, element by element through peek and poke: for arrays the replays
// do not take (keys and companions that share memory, memory that is not plain RAM).
class WrappingArray {
public:
    WrappingArray(Platform& p, FarPtr base, std::uint16_t entry) : m_p(p), m_base(base), m_entry(entry) {}
    std::int32_t key(std::int16_t i) const { return static_cast<std::int32_t>(m_p.peek32(at(i))); }
    void swap(std::int16_t i, std::int16_t j) {
        if (m_entry == 4) {
            const std::uint32_t x = m_p.peek32(at(i));
            m_p.poke32(at(i), m_p.peek32(at(j)));
            m_p.poke32(at(j), x);
        } else {
            const std::uint16_t x = m_p.peek16(at(i));
            m_p.poke16(at(i), m_p.peek16(at(j)));
            m_p.poke16(at(j), x);
        }
    }

private:
    FarPtr at(std::int16_t i) const { return array_element(m_base, i, m_entry); }
    Platform& m_p;
    FarPtr m_base;
    std::uint16_t m_entry;
};

[[gnu::noinline]] void sort_by_selection(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions,
                                         std::uint16_t companion_entry) {
    WrappingArray key_array(p, keys, 4);
    WrappingArray companion_array(p, companions, companion_entry);
    selection_sort_by_key(last, key_array, companion_array);
}

// The linear bytes an array of `bytes` from `start` takes, wrapping within its segment: one or
// two runs, the whole segment when it is longer than the segment (its entries then repeat).
struct LinearRuns {
    std::uint32_t first[2], end[2];
    std::uint8_t count;
};
LinearRuns linear_runs(FarPtr start, std::uint32_t bytes) {
    const std::uint32_t base = static_cast<std::uint32_t>(start.segment) * 16u;
    if (bytes >= 0x10000u) {
        return LinearRuns{{base, 0}, {base + 0x10000u, 0}, 1};
    }
    const std::uint32_t from = base + start.offset;
    if (start.offset + bytes <= 0x10000u) {
        return LinearRuns{{from, 0}, {from + bytes, 0}, 1};
    }
    return LinearRuns{{from, base}, {base + 0x10000u, base + (start.offset + bytes - 0x10000u)}, 2};
}

// Memory that reads back what was written, wherever a program's data may lie: below the
// graphics memory, without the wrap at 1 MB.
constexpr std::uint32_t conventional_end = 0xA0000;

bool in_conventional_memory(const LinearRuns& r) {
    for (std::uint8_t k = 0; k < r.count; ++k) {
        if (r.end[k] > conventional_end) {
            return false;
        }
    }
    return true;
}

bool overlap(const LinearRuns& a, const LinearRuns& b) {
    for (std::uint8_t i = 0; i < a.count; ++i) {
        for (std::uint8_t j = 0; j < b.count; ++j) {
            if (a.first[i] < b.end[j] && b.first[j] < a.end[i]) {
                return true;
            }
        }
    }
    return false;
}

// An entry of `entry` bytes of the array lies across offset FFFFh of its segment.
bool straddles(FarPtr start, std::int16_t last, std::uint16_t entry) {
    const std::uint16_t misalignment = start.offset % entry;
    const std::uint32_t last_offset = start.offset + std::uint32_t{entry} * static_cast<std::uint16_t>(last);
    return misalignment != 0 && last_offset >= 0x10000u - entry + misalignment;
}

// The replays make the selection sort's swaps from what they learn of the keys, and read the
// keys as they stand; that holds where keys and companions lie apart in plain RAM and apart
// from the service's own memory, where the scratch is. The 16-bit build's assembly also
// needs every entry whole on one side of offset FFFFh.
bool replayable(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions, std::uint16_t companion_entry) {
    const LinearRuns key_runs = linear_runs(keys, array_bytes(last, 4));
    const LinearRuns companion_runs = linear_runs(companions, array_bytes(last, companion_entry));
    const LinearRuns own{{p.own_memory().first, 0}, {p.own_memory().end, 0}, 1};
    if (Platform::kernels_in_assembly && (straddles(keys, last, 4) || straddles(companions, last, companion_entry))) {
        return false;
    }
    return in_conventional_memory(key_runs) && in_conventional_memory(companion_runs) &&
           !overlap(key_runs, companion_runs) && !overlap(key_runs, own) && !overlap(companion_runs, own);
}

// Entries a position apart whose keys are one entry in memory, in an array longer than its
// segment; 0 for one that fits.
constexpr std::uint16_t key_alias_period = 0x10000 / 4;

// The host keeps scratch on its own stack for any array: replays by groups up to the alias
// period, tournaments of a leaf a position beyond it.
constexpr std::uint16_t host_grouped_capacity = key_alias_period;
constexpr std::uint16_t host_tournament_leaves = selection_replay::max_entries;
constexpr std::uint32_t host_scratch_words = selection_replay::grouped_scratch_words(host_grouped_capacity) >
                                                     2u * host_tournament_leaves
                                                 ? selection_replay::grouped_scratch_words(host_grouped_capacity)
                                                 : 2u * host_tournament_leaves;

// The 16-bit build's assembly (scene/dos/depth_sort.asm) takes its scratch from the service's
// stack: groups of up to 512 entries (four bytes an entry and 512), beyond them a tournament of
// 128 leaves (16 bytes a leaf).
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_replay_grouped(std::uint32_t n, FarPtr keys, FarPtr companions,
                                                              std::uint32_t companion_entry);
extern "C" LUMO3D_ASSEMBLY_ROUTINE void lumo3d_replay_tournament(std::uint32_t n, FarPtr keys, FarPtr companions,
                                                                 std::uint32_t companion_entry, std::uint32_t leaves,
                                                                 std::uint32_t alias_period);
constexpr std::uint16_t assembly_grouped_capacity = 512;
constexpr std::uint16_t assembly_tournament_leaves = 128;
// Beyond the scratch: the replay's own frame and the paragraph its tree is aligned to.
constexpr std::uint16_t assembly_frame_bytes = 64;
constexpr std::uint32_t assembly_grouped_bytes(std::uint16_t n) {
    return 4u * n + 512u + assembly_frame_bytes;
}
constexpr std::uint32_t assembly_tournament_bytes = 16u * assembly_tournament_leaves + assembly_frame_bytes;

// Which replay the 16-bit build runs: by groups where the entries are few enough and the stack
// holds their scratch, else the tournament, whose scratch is smaller, where the stack holds that.
enum class Replay : std::uint8_t { none, grouped, tournament };
Replay assembly_replay(Platform& p, std::uint16_t n) {
    if (n <= assembly_grouped_capacity && n <= key_alias_period && p.stack_holds(assembly_grouped_bytes(n))) {
        return Replay::grouped;
    }
    return p.stack_holds(assembly_tournament_bytes) ? Replay::tournament : Replay::none;
}

[[gnu::noinline]] void sort_by_replay(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions,
                                      std::uint16_t companion_entry, Replay replay) {
    const auto n = static_cast<std::uint16_t>(last + 1);
    const std::uint16_t alias_period = n > key_alias_period ? key_alias_period : 0;
    if constexpr (Platform::kernels_in_assembly) {
        if (replay == Replay::grouped) {
            lumo3d_replay_grouped(n, keys, companions, companion_entry);
        } else {
            lumo3d_replay_tournament(n, keys, companions, companion_entry, assembly_tournament_leaves, alias_period);
        }
    } else {
        std::uint16_t scratch[host_scratch_words];
        ClientEntries entries(p, last, keys, companions, companion_entry);
        if (alias_period == 0 && n <= host_grouped_capacity) {
            selection_replay::replay_grouped(entries, n, scratch);
        } else {
            selection_replay::replay_tournament(entries, n, scratch, host_tournament_leaves, alias_period);
        }
    }
}

void sort_in_memory(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions, std::uint16_t companion_entry) {
    if (last <= 0) {
        return;
    }
    // A call nested deep in others (a client's filler calling the service) may find too little
    // stack left for the scratch.
    const Replay replay = replayable(p, last, keys, companions, companion_entry)
                              ? assembly_replay(p, static_cast<std::uint16_t>(last + 1))
                              : Replay::none;
    if (replay != Replay::none) {
        sort_by_replay(p, last, keys, companions, companion_entry, replay);
    } else {
        sort_by_selection(p, last, keys, companions, companion_entry);
    }
}

}  // namespace

void sort_by_key_far(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory(p, last, keys, companions, 4);
}

void sort_by_key_short(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory(p, last, keys, companions, 2);
}

}  // namespace lumo3d
