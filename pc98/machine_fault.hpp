#pragma once
// What ends a run of the machine abnormally. A MachineFault is a fault of the modelled
// computer (a call to an address with nothing behind it, a stack that runs out): it unwinds
// from the machine through whatever code was running and is reported by the host program.

#include <stdexcept>
#include <string>

namespace lumo3d::pc98 {

class MachineFault : public std::runtime_error {
public:
    explicit MachineFault(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace lumo3d::pc98
