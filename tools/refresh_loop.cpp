#include "tools/refresh_loop.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "pc98/display/display_picture.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::tools {

// What the monitor's picture is made of: the display devices' states and, while graphics are
// shown, the displayed bank's planes. The same inputs give the same picture.
struct RefreshLoop::Inputs {
    pc98::GraphicsDisplay::State gdc;
    pc98::ModeFlipFlops::State modes;
    pc98::Palette::State palette;
    std::vector<std::uint8_t> planes;

    static Inputs of(const pc98::Display& display) {
        Inputs inputs{display.gdc().state(), display.modes().state(), display.palette().state(), {}};
        if (inputs.gdc.shown) {
            inputs.planes.reserve(pc98::GraphicsMemory::planes * pc98::GraphicsMemory::plane_bytes);
            for (std::uint8_t p = 0; p < pc98::GraphicsMemory::planes; ++p) {
                const auto plane = display.graphics().plane(inputs.gdc.display_bank, p);
                inputs.planes.insert(inputs.planes.end(), plane.begin(), plane.end());
            }
        }
        return inputs;
    }
    bool operator==(const Inputs&) const = default;
};

bool Refresh::graphics_shown() const {
    return m_machine.display().gdc().state().shown;
}

bool Refresh::changed() const {
    return m_loop.changed_at(m_number);
}

const pc98::RgbImage& Refresh::picture() const {
    m_loop.changed_at(m_number);
    return m_loop.picture_of_inputs();
}

RefreshLoop::RefreshLoop(pc98::Machine& machine, Viewer viewer) : m_machine(machine), m_viewer(std::move(viewer)) {
    m_machine.clock().set_refresh_listener([this](std::uint64_t number) { refreshed(number); });
}

RefreshLoop::~RefreshLoop() {
    m_machine.clock().set_refresh_listener({});
    if (m_key_wait) {
        m_machine.keyboard().set_key_wait({});
    }
}

void RefreshLoop::set_key_wait(pc98::Keyboard::KeyWait wait) {
    m_key_wait = std::move(wait);
    if (!m_key_wait) {
        m_machine.keyboard().set_key_wait({});
        return;
    }
    m_machine.keyboard().set_key_wait([this](pc98::Keyboard::KeyRequest request) {
        stop_if_requested();
        m_key_wait(request);
        stop_if_requested();
    });
}

void RefreshLoop::wait_for_refresh() {
    m_machine.clock().pass_to_next_refresh();
}

void RefreshLoop::stop_if_requested() const {
    if (m_stop_requested.load()) {
        throw pc98::MachineStop();
    }
}

// Whether the display's inputs differ from those of the last picture; the picture made from
// the old ones is dropped then.
bool RefreshLoop::inputs_changed() {
    Inputs now = Inputs::of(m_machine.display());
    if (m_inputs && *m_inputs == now) {
        return false;
    }
    m_inputs = std::make_unique<Inputs>(std::move(now));
    m_picture.reset();
    return true;
}

bool RefreshLoop::changed_at(std::uint64_t refresh) {
    if (m_looked_at != refresh) {
        m_changed = inputs_changed();
        m_looked_at = refresh;
    }
    return m_changed;
}

const pc98::RgbImage& RefreshLoop::picture() {
    inputs_changed();
    return picture_of_inputs();
}

const pc98::RgbImage& RefreshLoop::picture_of_inputs() {
    if (!m_picture) {
        m_picture = pc98::render_displayed_page(m_machine.display());
    }
    return *m_picture;
}

void RefreshLoop::refreshed(std::uint64_t number) {
    stop_if_requested();
    if (m_viewer) {
        m_viewer(Refresh(*this, m_machine, number));
    }
    stop_if_requested();
}

}  // namespace lumo3d::tools
