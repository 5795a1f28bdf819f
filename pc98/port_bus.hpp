#pragma once
// The I/O port space. Every output of the machine goes through one bus to the device that
// decodes that port; ports nobody decodes ignore outputs and read FFh.

#include <cstdint>
#include <unordered_map>

namespace lumo3d::pc98 {

class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual void out8(std::uint16_t port, std::uint8_t value) = 0;
    // A word output reaches the device whole; by default its bytes go to port and port + 1.
    virtual void out16(std::uint16_t port, std::uint16_t value) {
        out8(port, static_cast<std::uint8_t>(value));
        out8(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
    }
    virtual std::uint8_t in8(std::uint16_t) { return 0xFF; }
};

class PortBus {
public:
    void attach(std::uint16_t port, PortDevice& device) { m_devices[port] = &device; }

    void out8(std::uint16_t port, std::uint8_t value) {
        if (PortDevice* d = find(port)) {
            d->out8(port, value);
        }
    }
    void out16(std::uint16_t port, std::uint16_t value) {
        if (PortDevice* d = find(port)) {
            d->out16(port, value);
        }
    }
    std::uint8_t in8(std::uint16_t port) {
        PortDevice* d = find(port);
        return d ? d->in8(port) : 0xFF;
    }

private:
    PortDevice* find(std::uint16_t port) const {
        auto it = m_devices.find(port);
        return it == m_devices.end() ? nullptr : it->second;
    }

    std::unordered_map<std::uint16_t, PortDevice*> m_devices;
};

}  // namespace lumo3d::pc98
