#pragma once
// What an application in the machine uses to call the service: typed calls that lay out the
// function's ServiceBlock in client memory and raise interrupt 7Ah, as a real client would.
// The calls go to a ServiceTarget: a machine, whose register file they use, so they spend the
// application's stack; or anything that stands for machines (a test fixture that drives the
// native resident and LUMO3D.COM side by side).

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "fixmath/vector_types.hpp"
#include "pc98/address.hpp"
#include "pc98/machine.hpp"
#include "resident/service_functions.hpp"

namespace lumo3d::client {

using pc98::FarPtr;

inline constexpr std::uint8_t service_vector = 0x7A;

// INT 7Ah on `machine` with AX = function and BX:CX = block (segment in BX, offset in CX).
void raise_service_interrupt(pc98::Machine& machine, std::uint16_t function, FarPtr block);

class ServiceTarget {
public:
    virtual ~ServiceTarget() = default;
    virtual void write16(FarPtr at, std::uint16_t value) = 0;
    virtual void write32(FarPtr at, std::uint32_t value) = 0;
    virtual void write_far(FarPtr at, FarPtr value) = 0;
    // INT 7Ah with AX = function and BX:CX = block.
    virtual void call(std::uint16_t function, FarPtr block) = 0;
};

// A machine as a target.
class MachineTarget final : public ServiceTarget {
public:
    explicit MachineTarget(pc98::Machine& machine) : m_machine(machine) {}
    void write16(FarPtr at, std::uint16_t value) override { m_machine.memory().write16(at, value); }
    void write32(FarPtr at, std::uint32_t value) override { m_machine.memory().write32(at, value); }
    void write_far(FarPtr at, FarPtr value) override { m_machine.memory().write_far(at, value); }
    void call(std::uint16_t function, FarPtr block) override { raise_service_interrupt(m_machine, function, block); }

private:
    pc98::Machine& m_machine;
};

using Angles = EulerAngles;  // about X, Y and Z, as the blocks hold them

class ServiceClient {
public:
    // `block` is where the parameter blocks go: 16 bytes of client memory.
    ServiceClient(pc98::Machine& machine, FarPtr block)
        : m_own_target(std::make_unique<MachineTarget>(machine)), m_target(*m_own_target), m_block(block) {}
    ServiceClient(ServiceTarget& target, FarPtr block) : m_target(target), m_block(block) {}

    // INT 7Ah with AX = function and BX:CX = block (segment in BX, offset in CX).
    void call(std::uint16_t function, FarPtr block) { m_target.call(function, block); }
    void call(std::uint16_t function) { call(function, m_block); }
    void call(ServiceFunction function) { call(function_number(function)); }

    void render_scene(FarPtr scene);
    void rotate_vector_euler(FarPtr source, FarPtr destination, Angles angles);
    void rotate_long_vector_euler(FarPtr source, FarPtr destination, Angles angles);
    void transform_vector(FarPtr source, FarPtr destination, FarPtr matrix);
    void transform_long_vector(FarPtr source, FarPtr destination, FarPtr matrix);
    void rotate_vector_about_axis(FarPtr source, FarPtr destination, FarPtr axis, std::int16_t angle);
    void set_polygon_filler(std::uint32_t selector);
    void set_reference_direction(FarPtr direction);
    void set_depth_limits(std::int16_t near_distance, std::int32_t far_distance);
    void set_drawing_mode(std::int16_t mode);
    void make_direction(FarPtr result, Angles angles);
    void make_rotation_matrix(FarPtr result, Angles angles);
    void set_environment(FarPtr environment);
    void fill_flat_polygon(FarPtr polygon, FarPtr colour);
    void invert_matrix(FarPtr source, FarPtr destination);
    void normalize_vector(FarPtr source, FarPtr destination);
    void orthonormalize_matrix(FarPtr source, FarPtr destination, std::int16_t mode);
    void set_projection(std::int16_t projection_scale, std::int16_t depth_offset);
    void set_outline_list(FarPtr list);
    void transform_scene_camera(FarPtr scene);
    void transform_from_node(FarPtr viewer);
    void transform_scene_two_stage(FarPtr scene);
    void draw_model(FarPtr model);
    void draw_node(FarPtr node);
    void rotate_vector_pair_about_axis(FarPtr first, FarPtr second, FarPtr axis, std::int16_t angle);
    void fill_textured_polygon(FarPtr descriptor, FarPtr polygon, FarPtr tex_coords);

    FarPtr block() const { return m_block; }

private:
    void put_far(std::uint16_t offset, FarPtr value) { m_target.write_far(m_block + offset, value); }
    void put16(std::uint16_t offset, std::int16_t value) {
        m_target.write16(m_block + offset, static_cast<std::uint16_t>(value));
    }
    void put32(std::uint16_t offset, std::uint32_t value) { m_target.write32(m_block + offset, value); }
    void put_angles(std::uint16_t offset, Angles angles);
    // Far pointers one after another from block offset 0 on (0, 4, 8, ...), the start of most
    // blocks; call_with_pointers then makes the call.
    void put_pointers(std::initializer_list<FarPtr> pointers);
    void call_with_pointers(ServiceFunction function, std::initializer_list<FarPtr> pointers);

    std::unique_ptr<ServiceTarget> m_own_target;
    ServiceTarget& m_target;
    FarPtr m_block;
};

}  // namespace lumo3d::client
