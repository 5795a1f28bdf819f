#pragma once
// A sequence of service calls decoded from fuzz input and played on a ServiceMachine: writes
// of bytes, words and far pointers into client memory, environments, models, node trees and
// scenes laid out there (and then linked up anyhow: shared nodes, cycles), calls of INT 7Ah
// with any function, any registers and parameter blocks anywhere in the first megabyte, calls
// of the expanded-memory manager, graphics planes filled. The machine compares its two
// residents after every call; the sequence ends at the first call that ends in a machine
// fault or ends the program, where the two machines no longer hold comparable states.

#include <cstdint>
#include <iosfwd>
#include <span>

#include "tests/support/service_machine.hpp"

namespace lumo3d::fuzz {

// With a log, each step is written there, a line each, for reading a finding.
void play_call_sequence(testing::ServiceMachine& machine, std::span<const std::uint8_t> input,
                        std::ostream* log = nullptr);

}  // namespace lumo3d::fuzz
