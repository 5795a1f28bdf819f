#pragma once
// DOS's memory arena: a chain of memory control blocks in machine memory. Each block starts
// with a one-paragraph header, 'M' (more follow) or 'Z' (the last), the owner's PSP segment
// (0 = free) and the size in paragraphs; the block's memory follows the header. Because the
// chain lives in machine memory, a program that scribbles over a header corrupts it exactly as
// on the real machine, and DOS answers with its error codes.

#include <cstdint>
#include <functional>
#include <optional>

#include "pc98/dos/dos_errors.hpp"
#include "pc98/memory.hpp"

namespace lumo3d::pc98 {

struct ArenaResult {
    std::uint16_t error = 0;    // 0, or a DOS error code
    std::uint16_t segment = 0;  // the block's first paragraph after the header
    std::uint16_t largest = 0;  // with not_enough_memory: the largest block available
};

class MemoryArena {
public:
    // Paragraphs [first, end) that DOS holds for itself and never hands out, in the middle of
    // the arena (memory that others own, as a real DOS holds the hole between conventional and
    // upper memory): one block of DOS's, its header in the paragraph before `first`.
    struct Reserved {
        std::uint16_t first = 0;
        std::uint16_t end = 0;
    };
    // Lays out one free block from `first_mcb` up to (not including) `end_segment`, or two,
    // below and above `reserved`.
    MemoryArena(Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment,
                std::optional<Reserved> reserved = std::nullopt);
    // The owner of the reserved block: DOS itself.
    static constexpr std::uint16_t dos_owner = 0x0008;

    ArenaResult allocate(std::uint16_t paragraphs, std::uint16_t owner);
    // The largest block there is, whatever its size.
    ArenaResult allocate_largest(std::uint16_t owner);
    std::uint16_t free(std::uint16_t segment);
    ArenaResult resize(std::uint16_t segment, std::uint16_t paragraphs);
    void set_owner(std::uint16_t segment, std::uint16_t owner);
    // Frees every block of `owner`; calls `released` with each block's segment and size.
    void free_owned_by(std::uint16_t owner,
                       const std::function<void(std::uint16_t segment, std::uint16_t paragraphs)>& released);
    std::uint16_t size_of(std::uint16_t segment) const;

private:
    struct Header {
        std::uint16_t at = 0;  // segment of the header itself
        std::uint8_t signature = 0;
        std::uint16_t owner = 0;
        std::uint16_t size = 0;
        bool last() const { return signature == 'Z'; }
        std::uint32_t end() const { return std::uint32_t{at} + 1u + size; }  // segment after the block
    };

    Header read(std::uint16_t at) const;
    // The header after `h`; none when `h` would run past the top of memory, as in a chain whose
    // sizes were overwritten. Each header then lies above the one before it, so every walk of
    // the chain ends, whatever a program wrote into it.
    std::optional<Header> after(const Header& h) const;
    void write(const Header& h);
    bool valid(const Header& h) const { return h.signature == 'M' || h.signature == 'Z'; }
    // Joins free blocks that follow `h`; false when the chain is broken.
    bool merge_free_after(Header& h);
    void split(Header& h, std::uint16_t paragraphs);

    Memory& m_memory;
    std::uint16_t m_first;
};

}  // namespace lumo3d::pc98
