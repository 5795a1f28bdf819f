#include "pc98/memory.hpp"

#include <algorithm>

namespace lumo3d::pc98 {

namespace {

// The bytes of [start, start + count) that stay inside one page and inside the segment.
std::uint32_t run_length(FarPtr start, std::uint32_t count) {
    const std::uint32_t to_page_end = Memory::page_size - (start.linear().value & (Memory::page_size - 1));
    const std::uint32_t to_segment_end = 0x10000u - start.offset;
    return std::min({count, to_page_end, to_segment_end});
}

}  // namespace

Memory::Memory() : m_ram(new std::uint8_t[size]()) {
    map_ram(0, page_count);
}

// A mapping that leaves every entry as it was tells nobody: a processor would remap for nothing.
void Memory::map_host(std::uint32_t first_page, std::uint32_t count, std::uint8_t* host) {
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        any |= set_page((first_page + i) & (page_count - 1), Page{host + i * page_size, nullptr});
    }
    if (any) {
        changed(first_page, count);
    }
}

void Memory::map_device(std::uint32_t first_page, std::uint32_t count, MemoryDevice& device) {
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        any |= set_page((first_page + i) & (page_count - 1), Page{nullptr, &device});
    }
    if (any) {
        changed(first_page, count);
    }
}

void Memory::map_ram(std::uint32_t first_page, std::uint32_t count) {
    bool any = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t index = (first_page + i) & (page_count - 1);
        any |= set_page(index, Page{m_ram.get() + index * page_size, nullptr});
    }
    if (any) {
        changed(first_page, count);
    }
}

bool Memory::set_page(std::uint32_t index, Page page) {
    Page& entry = m_pages[index];
    if (entry.host == page.host && entry.device == page.device) {
        return false;
    }
    entry = page;
    ++m_table_version;
    return true;
}

Memory::Saved Memory::save() const {
    Saved saved{std::make_unique<std::uint8_t[]>(size), {}};
    std::memcpy(saved.ram.get(), m_ram.get(), size);
    std::copy(std::begin(m_pages), std::end(m_pages), saved.pages.begin());
    return saved;
}

void Memory::restore(const Saved& saved) {
    for (std::uint32_t at = 0; at < size; at += page_size) {
        if (std::memcmp(m_ram.get() + at, saved.ram.get() + at, page_size) != 0) {
            std::memcpy(m_ram.get() + at, saved.ram.get() + at, page_size);
        }
    }
    // Entries that differ, told as runs.
    for (std::uint32_t page = 0; page < page_count;) {
        if (!set_page(page, saved.pages[page])) {
            ++page;
            continue;
        }
        std::uint32_t end = page + 1;
        while (end < page_count && set_page(end, saved.pages[end])) {
            ++end;
        }
        changed(page, end - page);
        page = end;
    }
}

void Memory::changed(std::uint32_t first_page, std::uint32_t count) {
    if (m_on_remap) {
        m_on_remap(first_page, count);
    }
}

std::uint8_t* Memory::host_run_of_pages(FarPtr p, std::uint32_t n) const {
    if (n == 0 || p.offset + n > 0x10000u) {
        return nullptr;
    }
    const std::uint32_t first = p.linear().value;
    const std::uint32_t last = first + n - 1;
    if (last > LinearAddress::mask) {
        return nullptr;
    }
    const std::uint32_t page = first >> page_shift;
    FoundRun& found = m_found_runs[found_slot(first)];
    found = FoundRun{first, n, p.offset, m_table_version, nullptr};
    const Page& start = m_pages[page];
    if (!start.host) {
        return nullptr;
    }
    for (std::uint32_t next = page + 1, k = 1; next <= last >> page_shift; ++next, ++k) {
        if (m_pages[next].host != start.host + k * page_size) {
            return nullptr;
        }
    }
    found.host = start.host + (first & (page_size - 1));
    return found.host;
}

void Memory::fill(FarPtr start, std::uint32_t count, std::uint8_t value) {
    if (std::uint8_t* h = host_run(start, count)) {
        std::memset(h, value, count);
        return;
    }
    while (count > 0) {
        const std::uint32_t n = run_length(start, count);
        if (std::uint8_t* h = contiguous(start, n)) {
            std::memset(h, value, n);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                write8(start + i, value);
            }
        }
        start += n;
        count -= n;
    }
}

void Memory::read_block(FarPtr start, std::span<std::uint8_t> out) const {
    std::uint32_t done = 0;
    while (done < out.size()) {
        const std::uint32_t n = run_length(start, static_cast<std::uint32_t>(out.size() - done));
        if (const std::uint8_t* h = contiguous(start, n)) {
            std::memcpy(out.data() + done, h, n);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                out[done + i] = read8(start + i);
            }
        }
        start += n;
        done += n;
    }
}

void Memory::write_block(FarPtr start, std::span<const std::uint8_t> data) {
    std::uint32_t done = 0;
    while (done < data.size()) {
        const std::uint32_t n = run_length(start, static_cast<std::uint32_t>(data.size() - done));
        if (std::uint8_t* h = contiguous(start, n)) {
            std::memcpy(h, data.data() + done, n);
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                write8(start + i, data[done + i]);
            }
        }
        start += n;
        done += n;
    }
}

}  // namespace lumo3d::pc98
