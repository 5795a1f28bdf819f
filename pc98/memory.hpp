#pragma once
// The 1 MiB real-mode address space as a table of 4 KB pages. A plain page points straight at
// host bytes (the fast path); a device page sends every byte to a handler (graphic charger,
// open bus). Devices that move memory around (plane banks, the expanded-memory page frame)
// rewrite table entries and copy nothing. Every address is cut to 20 bits before it is used,
// so no input can reach host memory outside the machine.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>

#include "pc98/address.hpp"

namespace lumo3d::pc98 {

class MemoryDevice {
public:
    virtual ~MemoryDevice() = default;
    virtual std::uint8_t read8(LinearAddress address) = 0;
    virtual void write8(LinearAddress address, std::uint8_t value) = 0;
};

// Reads FFh and ignores writes, as an address with nothing behind it does.
class OpenBus final : public MemoryDevice {
public:
    std::uint8_t read8(LinearAddress) override { return 0xFF; }
    void write8(LinearAddress, std::uint8_t) override {}
};

class Memory {
public:
    static constexpr std::uint32_t size = 0x100000;
    static constexpr std::uint32_t page_size = 0x1000;
    static constexpr std::uint32_t page_shift = 12;
    static constexpr std::uint32_t page_count = size / page_size;

    struct Page {
        std::uint8_t* host = nullptr;  // first byte of the page, when plain
        MemoryDevice* device = nullptr;
    };

    // Called with the first page and the count after entries of the table change.
    using RemapListener = std::function<void(std::uint32_t first_page, std::uint32_t count)>;

    Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Mapping. `host` must stay valid while mapped and hold `count` * page_size bytes.
    void map_host(std::uint32_t first_page, std::uint32_t count, std::uint8_t* host);
    void map_device(std::uint32_t first_page, std::uint32_t count, MemoryDevice& device);
    void map_ram(std::uint32_t first_page, std::uint32_t count);  // back to the machine's RAM
    const Page& page(std::uint32_t index) const { return m_pages[index & (page_count - 1)]; }
    void set_remap_listener(RemapListener listener) { m_on_remap = std::move(listener); }

    // The RAM behind every page that is not remapped, 1 MiB, at a fixed host address.
    std::uint8_t* ram() { return m_ram.get(); }
    // Moves on whenever an entry of the page table changes: equal versions, equal tables.
    std::uint64_t table_version() const { return m_table_version; }

    // The RAM's bytes and the page table, kept to be put back (Machine::restore). The table's
    // host bytes and devices are the machine's own, so a saved state fits its machine only.
    struct Saved {
        std::unique_ptr<std::uint8_t[]> ram;
        std::array<Page, page_count> pages{};
    };
    Saved save() const;
    // Copies back only the pages of RAM that differ, and tells the remap listener of the table
    // entries that differ.
    void restore(const Saved& saved);

    std::uint8_t read8(LinearAddress a) const {
        const Page& p = m_pages[a.value >> page_shift];
        return p.host ? p.host[a.value & (page_size - 1)] : p.device->read8(a);
    }
    void write8(LinearAddress a, std::uint8_t v) {
        const Page& p = m_pages[a.value >> page_shift];
        if (p.host) {
            p.host[a.value & (page_size - 1)] = v;
        } else {
            p.device->write8(a, v);
        }
    }

    // Multi-byte values are little-endian; their bytes wrap within the segment.
    std::uint8_t read8(FarPtr p) const { return read8(p.linear()); }
    void write8(FarPtr p, std::uint8_t v) { write8(p.linear(), v); }
    std::uint16_t read16(FarPtr p) const {
        if (std::uint8_t* h = contiguous(p, 2)) {
            std::uint16_t v;
            std::memcpy(&v, h, 2);
            return v;
        }
        return static_cast<std::uint16_t>(read8(p) | read8(p + 1) << 8);
    }
    void write16(FarPtr p, std::uint16_t v) {
        if (std::uint8_t* h = contiguous(p, 2)) {
            std::memcpy(h, &v, 2);
            return;
        }
        write8(p, static_cast<std::uint8_t>(v));
        write8(p + 1, static_cast<std::uint8_t>(v >> 8));
    }
    std::uint32_t read32(FarPtr p) const {
        if (std::uint8_t* h = contiguous(p, 4)) {
            std::uint32_t v;
            std::memcpy(&v, h, 4);
            return v;
        }
        return read16(p) | static_cast<std::uint32_t>(read16(p + 2)) << 16;
    }
    void write32(FarPtr p, std::uint32_t v) {
        if (std::uint8_t* h = contiguous(p, 4)) {
            std::memcpy(h, &v, 4);
            return;
        }
        write16(p, static_cast<std::uint16_t>(v));
        write16(p + 2, static_cast<std::uint16_t>(v >> 16));
    }
    FarPtr read_far(FarPtr p) const { return FarPtr::from_u32(read32(p)); }
    void write_far(FarPtr p, FarPtr v) { write32(p, v.as_u32()); }

    // Block operations over `count` bytes from `start`, offsets wrapping within the segment.
    void fill(FarPtr start, std::uint32_t count, std::uint8_t value);
    void read_block(FarPtr start, std::span<std::uint8_t> out) const;
    void write_block(FarPtr start, std::span<const std::uint8_t> data);

    // Host bytes for [p, p + n) when they lie in one plain page and do not wrap the segment.
    std::uint8_t* contiguous(FarPtr p, std::uint32_t n) const {
        const std::uint32_t lin = p.linear().value;
        const std::uint32_t in_page = lin & (page_size - 1);
        if (in_page + n > page_size || p.offset + n > 0x10000u) {
            return nullptr;
        }
        const Page& pg = m_pages[lin >> page_shift];
        return pg.host ? pg.host + in_page : nullptr;
    }
    // Host bytes for [p, p + n) when every page of the run is plain and the pages follow one
    // another in host memory (RAM, one graphics plane), and the run does not wrap the segment
    // or the address space. Valid until the page table changes.
    std::uint8_t* host_run(FarPtr p, std::uint32_t n) const {
        const std::uint32_t in_page = p.linear().value & (page_size - 1);
        if (n != 0 && in_page + n <= page_size && p.offset + n <= 0x10000u) {
            const Page& pg = m_pages[p.linear().value >> page_shift];
            return pg.host ? pg.host + in_page : nullptr;  // within one page, the usual short run
        }
        const std::uint32_t first = p.linear().value;
        const FoundRun& found = m_found_runs[found_slot(first)];
        if (found.table_version == m_table_version && found.first == first && found.bytes == n &&
            found.offset == p.offset) {
            return found.host;
        }
        return host_run_of_pages(p, n);
    }

private:
    // False when the entry already was `page`.
    bool set_page(std::uint32_t index, Page page);
    void changed(std::uint32_t first_page, std::uint32_t count);
    std::uint8_t* host_run_of_pages(FarPtr p, std::uint32_t n) const;

    // Runs of several pages found before, by their first page: the hot loops ask for the same few
    // (a frame buffer, the texture's pages) call after call. An entry holds while the page table
    // stays as it was when the run was found.
    struct FoundRun {
        std::uint32_t first = 0;
        std::uint32_t bytes = 0;
        std::uint16_t offset = 0;
        std::uint64_t table_version = 0;  // of m_table_version; 0 is never one
        std::uint8_t* host = nullptr;
    };
    static constexpr std::uint32_t found_runs = 8;
    // Spread so that runs a few pages apart (the four 16 KB pages of a window) take slots of
    // their own.
    static constexpr std::uint32_t found_slot(std::uint32_t first) {
        const std::uint32_t page = first >> page_shift;
        return (page ^ page >> 2) % found_runs;
    }

    std::unique_ptr<std::uint8_t[]> m_ram;
    Page m_pages[page_count];
    std::uint64_t m_table_version = 1;  // one up whenever an entry of m_pages changes
    mutable std::array<FoundRun, found_runs> m_found_runs{};
    RemapListener m_on_remap;
};

}  // namespace lumo3d::pc98
