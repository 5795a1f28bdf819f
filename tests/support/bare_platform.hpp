#pragma once
// A machine without the resident, with a ServiceState of its own in plain memory: for tests
// of the service's internal routines, which no service function reaches directly.

#include "pc98/machine.hpp"
#include "platform/platform.hpp"
#include "resident/service_state.hpp"

namespace lumo3d::testing {

class BarePlatform {
public:
    static constexpr std::uint16_t state_segment = 0x3000;
    // Free memory for the records of a test.
    static constexpr pc98::FarPtr memory = FarPtr::at(0x4000, 0x0000);

    BarePlatform() : m_platform(m_machine, home()) { m_platform.state() = ServiceState{}; }

    Platform& platform() { return m_platform; }
    pc98::Machine& machine() { return m_machine; }

private:
    static platform::ServiceHome home() {
        platform::ServiceHome h;
        h.data_segment = state_segment;
        h.state_offset = 0;
        return h;
    }

    pc98::Machine m_machine;
    Platform m_platform;
};

}  // namespace lumo3d::testing
