#pragma once
// What an application in the machine uses to call the service: typed calls that lay out the
// function's ServiceBlock in client memory and raise interrupt 7Ah, as a real client would.
// The calls run on the machine's register file, so they spend the application's stack.

#include <cstdint>

#include "pc98/address.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::client {

using pc98::FarPtr;

inline constexpr std::uint8_t service_vector = 0x7A;

class ServiceClient {
public:
    // `block` is where the parameter blocks go: 16 bytes of client memory.
    ServiceClient(pc98::Machine& machine, FarPtr block) : m_machine(machine), m_block(block) {}

    // INT 7Ah with AX = function and BX:CX = block (segment in BX, offset in CX).
    void call(std::uint16_t function, FarPtr block);
    void call(std::uint16_t function) { call(function, m_block); }

    void set_environment(FarPtr environment);                   // 13
    void normalize_vector(FarPtr source, FarPtr destination);   // 32

    FarPtr block() const { return m_block; }
    pc98::Machine& machine() { return m_machine; }

private:
    void put_far(std::uint16_t offset, FarPtr value) { m_machine.memory().write_far(m_block + offset, value); }

    pc98::Machine& m_machine;
    FarPtr m_block;
};

}  // namespace lumo3d::client
