#pragma once
// What reaches the object drawer hook: a recording routine put at the address the hook holds
// (the resident's standard drawer), which notes the model and its placement at each call.

#include <cstddef>
#include <vector>

#include "resident/service_state.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d::testing {

// A far pointer of the installed service's state, at offsetof(ServiceState, field).
inline FarPtr state_far(const ServiceMachine& service, std::size_t offset) {
    return service.read_far(service.state_address() + static_cast<std::uint32_t>(offset));
}

struct DrawerCall {
    FarPtr node;
    FarPtr model;
    FarPtr vertex_table;
    FarPtr polygon_table;
    bool operator==(const DrawerCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DrawerCall& c) {
    return os << "{node " << c.node << ", model " << c.model << ", vertices " << c.vertex_table << ", polygons "
              << c.polygon_table << "}";
}

class DrawerRecorder {
public:
    explicit DrawerRecorder(ServiceMachine& service) : m_service(service) {
        m_hook = state_far(service, offsetof(ServiceState, object_drawer));
        service.set_far_routine(m_hook, "recording object drawer", [this] {
            m_calls.push_back(DrawerCall{state_far(m_service, offsetof(ServiceState, current_node)),
                                         state_far(m_service, offsetof(ServiceState, current_model)),
                                         state_far(m_service, offsetof(ServiceState, vertex_table)),
                                         state_far(m_service, offsetof(ServiceState, polygon_table))});
        });
    }

    FarPtr hook() const { return m_hook; }
    const std::vector<DrawerCall>& calls() const { return m_calls; }
    std::vector<FarPtr> nodes() const {
        std::vector<FarPtr> nodes;
        for (const DrawerCall& c : m_calls) {
            nodes.push_back(c.node);
        }
        return nodes;
    }
    std::vector<FarPtr> models() const {
        std::vector<FarPtr> models;
        for (const DrawerCall& c : m_calls) {
            models.push_back(c.model);
        }
        return models;
    }
    void clear() { m_calls.clear(); }

private:
    ServiceMachine& m_service;
    FarPtr m_hook;
    std::vector<DrawerCall> m_calls;
};

}  // namespace lumo3d::testing
