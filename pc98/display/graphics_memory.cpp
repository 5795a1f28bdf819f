#include "pc98/display/graphics_memory.hpp"

#include <algorithm>
#include <cstring>

namespace lumo3d::pc98 {

GraphicsMemory::GraphicsMemory(Memory& memory)
    : m_memory(memory), m_bytes(new std::uint8_t[banks * planes * plane_bytes]()) {
    remap();
}

void GraphicsMemory::reset() {
    std::fill_n(m_bytes.get(), banks * planes * plane_bytes, std::uint8_t{0});
    m_state = State{};
    m_charger = nullptr;
    remap();
}

void GraphicsMemory::set_drawing_bank(std::uint8_t bank) {
    m_state.drawing_bank = bank & 1u;
    remap();
}

void GraphicsMemory::set_charger(MemoryDevice* charger) {
    m_charger = charger;
    m_state.charger_on = charger != nullptr;
    remap();
}

void GraphicsMemory::set_fourth_plane_mapped(bool mapped) {
    m_state.fourth_plane_mapped = mapped;
    remap();
}

GraphicsMemory::Saved GraphicsMemory::save() const {
    constexpr std::uint32_t all = banks * planes * plane_bytes;
    Saved saved{std::make_unique<std::uint8_t[]>(all), m_state, m_charger};
    std::memcpy(saved.bytes.get(), m_bytes.get(), all);
    return saved;
}

void GraphicsMemory::restore(const Saved& saved) {
    for (std::uint32_t at = 0; at < banks * planes * plane_bytes; at += plane_bytes) {
        if (std::memcmp(m_bytes.get() + at, saved.bytes.get() + at, plane_bytes) != 0) {
            std::memcpy(m_bytes.get() + at, saved.bytes.get() + at, plane_bytes);
        }
    }
    m_state = saved.state;
    m_charger = saved.charger;
    remap();
}

void GraphicsMemory::remap() {
    for (std::uint8_t p = 0; p < planes; ++p) {
        if (p == 3 && !m_state.fourth_plane_mapped) {
            m_memory.map_device(window_pages[p], pages_per_plane, m_open_bus);
        } else if (m_charger) {
            m_memory.map_device(window_pages[p], pages_per_plane, *m_charger);
        } else {
            m_memory.map_host(window_pages[p], pages_per_plane, drawing_plane(p).data());
        }
    }
}

}  // namespace lumo3d::pc98
