#pragma once
// What an application in the machine uses to call the service: typed calls that lay out the
// function's ServiceBlock in client memory and raise interrupt 7Ah, as a real client would.
// The calls go to a ServiceTarget: a machine, whose register file they use, so they spend the
// application's stack; or anything that stands for machines (a test fixture that drives the
// native resident and LUMO3D.COM side by side).

#include <cstdint>
#include <memory>

#include "pc98/address.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::client {

using pc98::FarPtr;

inline constexpr std::uint8_t service_vector = 0x7A;

// INT 7Ah on `machine` with AX = function and BX:CX = block (segment in BX, offset in CX).
void raise_service_interrupt(pc98::Machine& machine, std::uint16_t function, FarPtr block);

class ServiceTarget {
public:
    virtual ~ServiceTarget() = default;
    virtual void write16(FarPtr at, std::uint16_t value) = 0;
    virtual void write_far(FarPtr at, FarPtr value) = 0;
    // INT 7Ah with AX = function and BX:CX = block.
    virtual void call(std::uint16_t function, FarPtr block) = 0;
};

// A machine as a target.
class MachineTarget final : public ServiceTarget {
public:
    explicit MachineTarget(pc98::Machine& machine) : m_machine(machine) {}
    void write16(FarPtr at, std::uint16_t value) override { m_machine.memory().write16(at, value); }
    void write_far(FarPtr at, FarPtr value) override { m_machine.memory().write_far(at, value); }
    void call(std::uint16_t function, FarPtr block) override { raise_service_interrupt(m_machine, function, block); }

private:
    pc98::Machine& m_machine;
};

class ServiceClient {
public:
    // `block` is where the parameter blocks go: 16 bytes of client memory.
    ServiceClient(pc98::Machine& machine, FarPtr block)
        : m_own_target(std::make_unique<MachineTarget>(machine)), m_target(*m_own_target), m_block(block) {}
    ServiceClient(ServiceTarget& target, FarPtr block) : m_target(target), m_block(block) {}

    // INT 7Ah with AX = function and BX:CX = block (segment in BX, offset in CX).
    void call(std::uint16_t function, FarPtr block) { m_target.call(function, block); }
    void call(std::uint16_t function) { call(function, m_block); }

    void set_environment(FarPtr environment);                   // 13
    void normalize_vector(FarPtr source, FarPtr destination);   // 32

    FarPtr block() const { return m_block; }

private:
    void put16(std::uint16_t offset, std::uint16_t value) { m_target.write16(m_block + offset, value); }
    void put_far(std::uint16_t offset, FarPtr value) { m_target.write_far(m_block + offset, value); }

    std::unique_ptr<ServiceTarget> m_own_target;
    ServiceTarget& m_target;
    FarPtr m_block;
};

}  // namespace lumo3d::client
