#pragma once
// LUMO3D as a native program of the machine: its image lives in the memory block DOS gives it
// (PSP, a paragraph of code stubs, the data segment with the resident record, a stack), so a
// second copy finds the first through vector 7Ah and removal really frees it.

#include <optional>

#include "pc98/machine.hpp"

namespace lumo3d {

// Makes "LUMO3D" a program of the machine's DOS.
void add_resident_program(pc98::Machine& machine);

// The data record (identifier, own_psp, ServiceState) of the copy resident on vector 7Ah, this
// native program or LUMO3D.COM: the first paragraph from the vector's segment on that begins
// with the identifier. None while no copy is resident.
std::optional<pc98::FarPtr> find_resident_data(const pc98::Machine& machine);

}  // namespace lumo3d
