#pragma once
// The machine's expanded-memory manager on interrupt 67h, in place of a LIM EMS driver and
// its memory board. Memory is handed out in handles of 16 KB logical pages; four physical
// pages of 16 KB make up a 64 KB page frame (C000h by default). Mapping a logical page into a
// physical page rewrites four entries of the memory page table, so the frame shows the page's
// own bytes and nothing is copied; a physical page with nothing mapped reads as open bus.
//
// Functions (status in AH, 00h on success; every other register is kept unless it is named):
//   40h status                                  -
//   41h page frame segment                      BX = segment
//   42h page counts                             BX = unallocated pages, DX = total pages
//   43h allocate BX pages                       DX = handle
//   44h map: AL physical, BX logical (FFFFh: unmap), DX handle
//   45h deallocate handle DX
//   46h version                                 AL = 40h (4.0)
// Handle 0 belongs to the system and holds no pages, so the first allocation gets handle 1.

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "pc98/memory.hpp"
#include "pc98/memory_map.hpp"
#include "pc98/registers.hpp"

namespace lumo3d::pc98 {

namespace ems_status {
inline constexpr std::uint8_t ok = 0x00;
inline constexpr std::uint8_t invalid_handle = 0x83;
inline constexpr std::uint8_t undefined_function = 0x84;
inline constexpr std::uint8_t no_free_handle = 0x85;
inline constexpr std::uint8_t more_than_total = 0x87;
inline constexpr std::uint8_t more_than_free = 0x88;
inline constexpr std::uint8_t zero_pages = 0x89;
inline constexpr std::uint8_t logical_page_out_of_range = 0x8A;
inline constexpr std::uint8_t physical_page_out_of_range = 0x8B;
}  // namespace ems_status

namespace ems_function {
inline constexpr std::uint8_t get_status = 0x40;
inline constexpr std::uint8_t get_page_frame = 0x41;
inline constexpr std::uint8_t get_page_counts = 0x42;
inline constexpr std::uint8_t allocate = 0x43;
inline constexpr std::uint8_t map_page = 0x44;
inline constexpr std::uint8_t deallocate = 0x45;
inline constexpr std::uint8_t get_version = 0x46;
}  // namespace ems_function

struct ExpandedMemoryConfig {
    // A segment on a 16 KB boundary from C000h to D000h: the frame lies in the expansion area
    // C0000h-DFFFFh, clear of the graphics planes below and the fourth plane above.
    std::uint16_t frame_segment = memory_map::ems_frame_segment;
    std::uint16_t total_pages = 256;  // 4 MB
    std::uint16_t handle_count = 64;  // handle 0 included
};

class ExpandedMemory {
public:
    static constexpr std::uint32_t page_bytes = 0x4000;
    static constexpr std::uint8_t physical_pages = 4;
    static constexpr std::uint16_t no_page = 0xFFFF;
    static constexpr std::uint8_t version = 0x40;
    static constexpr std::uint16_t system_handle = 0;

    struct Handle {
        bool allocated = false;
        std::vector<std::uint16_t> pages;  // the board page behind each logical page
    };
    struct Mapping {
        std::uint16_t handle = no_page;
        std::uint16_t logical_page = no_page;
        bool operator==(const Mapping&) const = default;
    };
    struct State {
        std::uint16_t frame_segment = 0;
        std::uint16_t total_pages = 0;
        std::uint16_t free_pages = 0;
        std::vector<Handle> handles;
        Mapping frame[physical_pages];
    };
    struct Allocation {
        std::uint8_t status = ems_status::ok;
        std::uint16_t handle = 0;
    };

    // Throws std::invalid_argument for a frame segment the machine has no room for.
    ExpandedMemory(Memory& memory, const ExpandedMemoryConfig& config);

    // Every handle but the system's freed, every physical page unmapped.
    void reset();
    // One call of interrupt 67h on the register file.
    void service(Registers& r);

    Allocation allocate(std::uint16_t pages);
    std::uint8_t map(std::uint8_t physical_page, std::uint16_t logical_page, std::uint16_t handle);
    std::uint8_t deallocate(std::uint16_t handle);
    // Bytes into the handle's logical pages from `first_page` on, without touching the frame:
    // what loading a file into expanded memory leaves there.
    std::uint8_t write_pages(std::uint16_t handle, std::uint16_t first_page, std::span<const std::uint8_t> bytes);

    const State& state() const { return m_state; }

    // The handles, the frame and the bytes of the pages held, kept to be put back
    // (Machine::restore).
    struct Saved {
        State state;
        std::vector<bool> in_use;
        std::vector<std::pair<std::uint16_t, std::unique_ptr<std::uint8_t[]>>> held;  // board page, bytes
    };
    Saved save() const;
    // Pages held then get their bytes back where they differ, and the frame shows what it showed.
    void restore(const Saved& saved);

    // Board page `index` (0 .. total_pages - 1) while a handle holds it, empty otherwise: for
    // tools and tests that look at what expanded memory holds or carry it to another machine.
    std::span<std::uint8_t> held_page(std::uint16_t index);
    std::span<const std::uint8_t> held_page(std::uint16_t index) const;

private:
    bool valid_handle(std::uint16_t handle) const;
    std::uint8_t* board_page(std::uint16_t index);
    void show(std::uint8_t physical_page, std::uint8_t* host);

    Memory& m_memory;
    OpenBus m_open_bus;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_board;  // a page's bytes exist once it is used
    std::vector<bool> m_in_use;
    State m_state;
    // What each physical page was last shown as, and the memory's table version just after:
    // while the version stays, the entries are still those, and showing the same again changes
    // nothing (a filler maps its texture's pages again for every polygon).
    struct Shown {
        std::uint8_t* host = nullptr;
        std::uint64_t table_version = 0;  // 0: never shown
    };
    Shown m_shown[physical_pages];
};

}  // namespace lumo3d::pc98
