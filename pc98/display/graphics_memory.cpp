#include "pc98/display/graphics_memory.hpp"

#include <algorithm>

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
