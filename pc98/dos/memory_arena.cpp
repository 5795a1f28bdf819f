#include "pc98/dos/memory_arena.hpp"

#include <algorithm>

namespace lumo3d::pc98 {

namespace {

constexpr std::uint16_t seg_add(std::uint16_t a, std::uint32_t b) {
    return static_cast<std::uint16_t>(a + b);
}

}  // namespace

MemoryArena::MemoryArena(Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment,
                         std::optional<Reserved> reserved)
    : m_memory(memory), m_first(first_mcb) {
    if (!reserved) {
        write(Header{first_mcb, 'Z', 0, static_cast<std::uint16_t>(end_segment - first_mcb - 1)});
        return;
    }
    const auto hole = static_cast<std::uint16_t>(reserved->first - 1);
    write(Header{first_mcb, 'M', 0, static_cast<std::uint16_t>(hole - first_mcb - 1)});
    write(Header{hole, 'M', dos_owner, static_cast<std::uint16_t>(reserved->end - reserved->first)});
    write(Header{reserved->end, 'Z', 0, static_cast<std::uint16_t>(end_segment - reserved->end - 1)});
}

MemoryArena::Header MemoryArena::read(std::uint16_t at) const {
    return Header{at, m_memory.read8(FarPtr::at(at, 0)), m_memory.read16(FarPtr::at(at, 1)),
                  m_memory.read16(FarPtr::at(at, 3))};
}

std::optional<MemoryArena::Header> MemoryArena::after(const Header& h) const {
    if (h.end() > 0xFFFFu) {
        return std::nullopt;
    }
    return read(static_cast<std::uint16_t>(h.end()));
}

void MemoryArena::write(const Header& h) {
    m_memory.write8(FarPtr::at(h.at, 0), h.signature);
    m_memory.write16(FarPtr::at(h.at, 1), h.owner);
    m_memory.write16(FarPtr::at(h.at, 3), h.size);
}

bool MemoryArena::merge_free_after(Header& h) {
    while (!h.last()) {
        const std::optional<Header> found = after(h);
        if (!found || !valid(*found) || found->end() > 0xFFFFu) {
            return false;
        }
        const Header& next = *found;
        if (next.owner != 0) {
            break;
        }
        // The merged block ends where `next` ends, below the top of memory: no wrap.
        h.size = static_cast<std::uint16_t>(next.end() - h.at - 1u);
        h.signature = next.signature;
    }
    write(h);
    return true;
}

void MemoryArena::split(Header& h, std::uint16_t paragraphs) {
    if (h.size > paragraphs) {
        write(Header{seg_add(h.at, 1u + paragraphs), h.signature, 0,
                     static_cast<std::uint16_t>(h.size - paragraphs - 1)});
        h.signature = 'M';
        h.size = paragraphs;
    }
}

ArenaResult MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
    std::uint16_t largest = 0;
    for (std::optional<Header> walk = read(m_first);; walk = after(*walk)) {
        if (!walk || !valid(*walk)) {
            return {dos_error::arena_trashed, 0, 0};
        }
        Header& h = *walk;
        if (h.owner == 0) {
            if (!merge_free_after(h)) {
                return {dos_error::arena_trashed, 0, 0};
            }
            if (h.size >= paragraphs) {
                split(h, paragraphs);
                h.owner = owner;
                write(h);
                return {0, seg_add(h.at, 1), 0};
            }
            largest = std::max(largest, h.size);
        }
        if (h.last()) {
            return {dos_error::not_enough_memory, 0, largest};
        }
    }
}

ArenaResult MemoryArena::allocate_largest(std::uint16_t owner) {
    std::uint16_t largest = 0;
    bool any = false;
    for (std::optional<Header> walk = read(m_first);; walk = after(*walk)) {
        if (!walk || !valid(*walk)) {
            return {dos_error::arena_trashed, 0, 0};
        }
        Header& h = *walk;
        if (h.owner == 0) {
            if (!merge_free_after(h)) {
                return {dos_error::arena_trashed, 0, 0};
            }
            if (!any || h.size > largest) {
                largest = h.size;
                any = true;
            }
        }
        if (h.last()) {
            break;
        }
    }
    if (!any) {
        return {dos_error::not_enough_memory, 0, 0};
    }
    return allocate(largest, owner);
}

std::uint16_t MemoryArena::free(std::uint16_t segment) {
    const std::uint16_t at = static_cast<std::uint16_t>(segment - 1);
    if (!valid(read(at))) {
        return dos_error::invalid_block;
    }
    for (std::optional<Header> walk = read(m_first);; walk = after(*walk)) {
        if (!walk || !valid(*walk)) {
            return dos_error::arena_trashed;
        }
        Header& h = *walk;
        if (h.at == at) {
            h.owner = 0;
            write(h);
            return 0;
        }
        if (h.last()) {
            return dos_error::invalid_block;
        }
    }
}

ArenaResult MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
    const std::uint16_t at = static_cast<std::uint16_t>(segment - 1);
    if (!valid(read(at))) {
        return {dos_error::invalid_block, 0, 0};
    }
    for (std::optional<Header> walk = read(m_first);; walk = after(*walk)) {
        if (!walk || !valid(*walk)) {
            return {dos_error::arena_trashed, 0, 0};
        }
        Header& h = *walk;
        if (h.at == at) {
            const std::uint16_t original = h.size;
            if (paragraphs > h.size && !merge_free_after(h)) {
                return {dos_error::arena_trashed, 0, 0};
            }
            if (paragraphs > h.size) {
                // Too little follows: the block keeps its size and the rest stays free.
                const std::uint16_t available = h.size;
                split(h, original);
                write(h);
                return {dos_error::not_enough_memory, 0, available};
            }
            split(h, paragraphs);
            write(h);
            return {0, segment, 0};
        }
        if (h.last()) {
            return {dos_error::invalid_block, 0, 0};
        }
    }
}

void MemoryArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
    Header h = read(static_cast<std::uint16_t>(segment - 1));
    h.owner = owner;
    write(h);
}

void MemoryArena::free_owned_by(std::uint16_t owner,
                                const std::function<void(std::uint16_t, std::uint16_t)>& released) {
    for (std::optional<Header> walk = read(m_first); walk && valid(*walk); walk = after(*walk)) {
        Header& h = *walk;
        if (h.owner == owner) {
            released(seg_add(h.at, 1), h.size);
            h.owner = 0;
            write(h);
        }
        if (h.last()) {
            break;
        }
    }
}

std::uint16_t MemoryArena::size_of(std::uint16_t segment) const {
    return read(static_cast<std::uint16_t>(segment - 1)).size;
}

}  // namespace lumo3d::pc98
