#pragma once
// The graphics VRAM of the PC-9801: two banks ("pages") of four 32 KB planes, 80 bytes a row
// of 640 dots, bit 7 of a byte its leftmost dot; a dot's colour code has bit p in plane p.
// The CPU sees the drawing bank (port A6h) through four windows, A800h (plane 0, blue),
// B000h (plane 1, red), B800h (plane 2, green) and E000h (plane 3), by page-table entries
// that point at the bank's bytes: switching banks rewrites eight entries a window and copies
// nothing. While the graphic charger is on, the windows go to the charger instead. The
// E000h window is there only in 16-colour mode; otherwise nothing answers at E0000h-E7FFFh
// (confirmed on real hardware, an open bus here).

#include <cstdint>
#include <memory>
#include <span>

#include "pc98/memory.hpp"

namespace lumo3d::pc98 {

class GraphicsMemory {
public:
    static constexpr std::uint8_t banks = 2;
    static constexpr std::uint8_t planes = 4;
    static constexpr std::uint32_t plane_bytes = 0x8000;
    static constexpr std::uint32_t row_bytes = 80;
    // First 4 KB page of each plane's window: A8000h, B0000h, B8000h, E0000h.
    static constexpr std::uint32_t window_pages[planes] = {0xA8, 0xB0, 0xB8, 0xE0};
    static constexpr std::uint32_t pages_per_plane = plane_bytes / Memory::page_size;

    struct State {
        std::uint8_t drawing_bank = 0;
        bool charger_on = false;
        bool fourth_plane_mapped = false;  // 16-colour mode
        bool operator==(const State&) const = default;
    };

    explicit GraphicsMemory(Memory& memory);
    GraphicsMemory(const GraphicsMemory&) = delete;
    GraphicsMemory& operator=(const GraphicsMemory&) = delete;

    // Power-on: all planes zero, bank 0, charger off, 8-colour mode.
    void reset();

    void set_drawing_bank(std::uint8_t bank);
    // `charger` takes every access to the windows while it is not null.
    void set_charger(MemoryDevice* charger);
    void set_fourth_plane_mapped(bool mapped);

    std::span<std::uint8_t, plane_bytes> plane(std::uint8_t bank, std::uint8_t plane) {
        return std::span<std::uint8_t, plane_bytes>(m_bytes.get() + offset_of(bank, plane), plane_bytes);
    }
    std::span<const std::uint8_t, plane_bytes> plane(std::uint8_t bank, std::uint8_t plane) const {
        return std::span<const std::uint8_t, plane_bytes>(m_bytes.get() + offset_of(bank, plane), plane_bytes);
    }
    // The plane of the drawing bank that a CPU address in one of the windows belongs to.
    std::span<std::uint8_t, plane_bytes> drawing_plane(std::uint8_t plane) {
        return this->plane(m_state.drawing_bank, plane);
    }

    const State& state() const { return m_state; }

    // The planes' bytes, the state and the charger, kept to be put back (Machine::restore).
    struct Saved {
        std::unique_ptr<std::uint8_t[]> bytes;
        State state;
        MemoryDevice* charger = nullptr;
    };
    Saved save() const;
    // Copies back only the planes that differ, and maps the windows as they were.
    void restore(const Saved& saved);

private:
    static std::uint32_t offset_of(std::uint8_t bank, std::uint8_t plane) {
        return ((bank & 1u) * planes + (plane & 3u)) * plane_bytes;
    }
    void remap();

    Memory& m_memory;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    State m_state;
    MemoryDevice* m_charger = nullptr;
    OpenBus m_open_bus;
};

}  // namespace lumo3d::pc98
