#include "pc98/expanded_memory.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace lumo3d::pc98 {

namespace {

constexpr std::uint16_t lowest_frame_segment = 0xC000;
constexpr std::uint16_t highest_frame_segment = 0xD000;
constexpr std::uint16_t frame_alignment = ExpandedMemory::page_bytes / 16;  // in paragraphs
constexpr std::uint32_t memory_pages_per_page = ExpandedMemory::page_bytes / Memory::page_size;

}  // namespace

ExpandedMemory::ExpandedMemory(Memory& memory, const ExpandedMemoryConfig& config) : m_memory(memory) {
    if (config.frame_segment < lowest_frame_segment || config.frame_segment > highest_frame_segment ||
        config.frame_segment % frame_alignment != 0) {
        throw std::invalid_argument(
            "the expanded-memory page frame must start on a 16 KB boundary from C000h to D000h");
    }
    if (config.handle_count < 2) {
        throw std::invalid_argument("the expanded-memory manager needs the system's handle and one more");
    }
    m_state.frame_segment = config.frame_segment;
    m_state.total_pages = config.total_pages;
    m_state.handles.resize(config.handle_count);
    m_board.resize(config.total_pages);
    reset();
}

void ExpandedMemory::reset() {
    for (Handle& h : m_state.handles) {
        h = Handle{};
    }
    m_state.handles[system_handle].allocated = true;
    m_in_use.assign(m_state.total_pages, false);
    m_state.free_pages = m_state.total_pages;
    for (std::uint8_t p = 0; p < physical_pages; ++p) {
        m_state.frame[p] = Mapping{};
        show(p, nullptr);
    }
}

ExpandedMemory::Saved ExpandedMemory::save() const {
    Saved saved{m_state, m_in_use, {}};
    for (std::uint16_t page = 0; page < m_state.total_pages; ++page) {
        if (m_in_use[page] && m_board[page]) {
            auto bytes = std::make_unique<std::uint8_t[]>(page_bytes);
            std::memcpy(bytes.get(), m_board[page].get(), page_bytes);
            saved.held.emplace_back(page, std::move(bytes));
        }
    }
    return saved;
}

void ExpandedMemory::restore(const Saved& saved) {
    std::size_t next = 0;
    for (std::uint16_t page = 0; page < m_state.total_pages; ++page) {
        if (next < saved.held.size() && saved.held[next].first == page) {
            const std::uint8_t* bytes = saved.held[next++].second.get();
            std::uint8_t* own = board_page(page);
            if (std::memcmp(own, bytes, page_bytes) != 0) {
                std::memcpy(own, bytes, page_bytes);
            }
        }
        // A page no handle holds shows nowhere, and an allocation clears it first: its bytes
        // are left as they are.
    }
    m_state = saved.state;
    m_in_use = saved.in_use;
    for (std::uint8_t p = 0; p < physical_pages; ++p) {
        const Mapping& m = m_state.frame[p];
        show(p, m.handle == no_page ? nullptr : board_page(m_state.handles[m.handle].pages[m.logical_page]));
    }
}

bool ExpandedMemory::valid_handle(std::uint16_t handle) const {
    return handle < m_state.handles.size() && m_state.handles[handle].allocated;
}

std::span<std::uint8_t> ExpandedMemory::held_page(std::uint16_t index) {
    if (index >= m_in_use.size() || !m_in_use[index]) {
        return {};
    }
    return std::span<std::uint8_t>(board_page(index), page_bytes);
}

std::span<const std::uint8_t> ExpandedMemory::held_page(std::uint16_t index) const {
    if (index >= m_in_use.size() || !m_in_use[index] || !m_board[index]) {
        return {};
    }
    return std::span<const std::uint8_t>(m_board[index].get(), page_bytes);
}

std::uint8_t* ExpandedMemory::board_page(std::uint16_t index) {
    if (!m_board[index]) {
        m_board[index] = std::make_unique<std::uint8_t[]>(page_bytes);
    }
    return m_board[index].get();
}

void ExpandedMemory::show(std::uint8_t physical_page, std::uint8_t* host) {
    Shown& shown = m_shown[physical_page];
    if (shown.table_version == m_memory.table_version() && shown.host == host) {
        return;
    }
    const std::uint32_t first =
        (static_cast<std::uint32_t>(m_state.frame_segment) * 16u + physical_page * page_bytes) >> Memory::page_shift;
    if (host) {
        m_memory.map_host(first, memory_pages_per_page, host);
    } else {
        m_memory.map_device(first, memory_pages_per_page, m_open_bus);
    }
    shown = Shown{host, m_memory.table_version()};
}

ExpandedMemory::Allocation ExpandedMemory::allocate(std::uint16_t pages) {
    if (pages == 0) {
        return {ems_status::zero_pages, 0};
    }
    if (pages > m_state.total_pages) {
        return {ems_status::more_than_total, 0};
    }
    if (pages > m_state.free_pages) {
        return {ems_status::more_than_free, 0};
    }
    const auto free_handle =
        std::find_if(m_state.handles.begin() + 1, m_state.handles.end(), [](const Handle& h) { return !h.allocated; });
    if (free_handle == m_state.handles.end()) {
        return {ems_status::no_free_handle, 0};
    }
    Handle& h = *free_handle;
    h.allocated = true;
    h.pages.clear();
    // The lowest free board pages, cleared: a new allocation reads as zeros.
    for (std::uint16_t i = 0; h.pages.size() < pages; ++i) {
        if (!m_in_use[i]) {
            m_in_use[i] = true;
            std::memset(board_page(i), 0, page_bytes);
            h.pages.push_back(i);
        }
    }
    m_state.free_pages = static_cast<std::uint16_t>(m_state.free_pages - pages);
    return {ems_status::ok, static_cast<std::uint16_t>(free_handle - m_state.handles.begin())};
}

std::uint8_t ExpandedMemory::map(std::uint8_t physical_page, std::uint16_t logical_page, std::uint16_t handle) {
    if (physical_page >= physical_pages) {
        return ems_status::physical_page_out_of_range;
    }
    // The page it shows already, the table as it was then: a frame entry names only a handle's
    // page that was checked when it was set (freeing the handle clears it), so the answer stands.
    if (logical_page != no_page && m_state.frame[physical_page] == Mapping{handle, logical_page} &&
        m_shown[physical_page].table_version == m_memory.table_version()) {
        return ems_status::ok;
    }
    if (!valid_handle(handle)) {
        return ems_status::invalid_handle;
    }
    if (logical_page == no_page) {
        m_state.frame[physical_page] = Mapping{};
        show(physical_page, nullptr);
        return ems_status::ok;
    }
    const Handle& h = m_state.handles[handle];
    if (logical_page >= h.pages.size()) {
        return ems_status::logical_page_out_of_range;
    }
    m_state.frame[physical_page] = Mapping{handle, logical_page};
    show(physical_page, board_page(h.pages[logical_page]));
    return ems_status::ok;
}

std::uint8_t ExpandedMemory::deallocate(std::uint16_t handle) {
    if (!valid_handle(handle)) {
        return ems_status::invalid_handle;
    }
    if (handle == system_handle) {
        return ems_status::ok;  // the system's handle stays, and it holds no pages
    }
    Handle& h = m_state.handles[handle];
    for (const std::uint16_t page : h.pages) {
        m_in_use[page] = false;
    }
    m_state.free_pages = static_cast<std::uint16_t>(m_state.free_pages + h.pages.size());
    h = Handle{};
    // A physical page that showed the freed memory shows nothing any more.
    for (std::uint8_t p = 0; p < physical_pages; ++p) {
        if (m_state.frame[p].handle == handle) {
            m_state.frame[p] = Mapping{};
            show(p, nullptr);
        }
    }
    return ems_status::ok;
}

std::uint8_t ExpandedMemory::write_pages(std::uint16_t handle, std::uint16_t first_page,
                                         std::span<const std::uint8_t> bytes) {
    if (!valid_handle(handle)) {
        return ems_status::invalid_handle;
    }
    const Handle& h = m_state.handles[handle];
    const std::size_t pages_needed = (bytes.size() + page_bytes - 1) / page_bytes;
    if (first_page > h.pages.size() || pages_needed > h.pages.size() - first_page) {
        return ems_status::logical_page_out_of_range;
    }
    for (std::size_t done = 0, page = first_page; done < bytes.size(); done += page_bytes, ++page) {
        const std::size_t n = std::min<std::size_t>(page_bytes, bytes.size() - done);
        std::memcpy(board_page(h.pages[page]), bytes.data() + done, n);
    }
    return ems_status::ok;
}

void ExpandedMemory::service(Registers& r) {
    std::uint8_t status = ems_status::ok;
    switch (r.ah()) {
        case ems_function::get_status:
            break;
        case ems_function::get_page_frame:
            r.bx = m_state.frame_segment;
            break;
        case ems_function::get_page_counts:
            r.bx = m_state.free_pages;
            r.dx = m_state.total_pages;
            break;
        case ems_function::allocate: {
            const Allocation a = allocate(r.bx);
            status = a.status;
            if (status == ems_status::ok) {
                r.dx = a.handle;
            }
            break;
        }
        case ems_function::map_page:
            status = map(r.al(), r.bx, r.dx);
            break;
        case ems_function::deallocate:
            status = deallocate(r.dx);
            break;
        case ems_function::get_version:
            r.set_al(version);
            break;
        default:
            status = ems_status::undefined_function;
            break;
    }
    r.set_ah(status);
}

}  // namespace lumo3d::pc98
