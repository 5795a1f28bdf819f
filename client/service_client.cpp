#include "client/service_client.hpp"

namespace lumo3d::client {

void raise_service_interrupt(pc98::Machine& machine, std::uint16_t function, FarPtr block) {
    pc98::Registers& r = machine.cpu();
    r.ax = function;
    r.bx = block.segment;
    r.cx = block.offset;
    machine.interrupt(service_vector);
}

void ServiceClient::put_angles(std::uint16_t offset, Angles angles) {
    put16(offset, angles.about_x);
    put16(static_cast<std::uint16_t>(offset + 2), angles.about_y);
    put16(static_cast<std::uint16_t>(offset + 4), angles.about_z);
}

void ServiceClient::put_pointers(std::initializer_list<FarPtr> pointers) {
    std::uint16_t offset = 0;
    for (const FarPtr pointer : pointers) {
        put_far(offset, pointer);
        offset = static_cast<std::uint16_t>(offset + 4);
    }
}

void ServiceClient::call_with_pointers(std::uint16_t function, std::initializer_list<FarPtr> pointers) {
    put_pointers(pointers);
    call(function);
}

void ServiceClient::render_scene(FarPtr scene) {
    call_with_pointers(0, {scene});
}

void ServiceClient::rotate_vector_euler(FarPtr source, FarPtr destination, Angles angles) {
    put_pointers({source, destination});
    put_angles(8, angles);
    call(2);
}

void ServiceClient::rotate_long_vector_euler(FarPtr source, FarPtr destination, Angles angles) {
    put_pointers({source, destination});
    put_angles(8, angles);
    call(3);
}

void ServiceClient::transform_vector(FarPtr source, FarPtr destination, FarPtr matrix) {
    call_with_pointers(4, {source, destination, matrix});
}

void ServiceClient::transform_long_vector(FarPtr source, FarPtr destination, FarPtr matrix) {
    call_with_pointers(5, {source, destination, matrix});
}

void ServiceClient::rotate_vector_about_axis(FarPtr source, FarPtr destination, FarPtr axis, std::int16_t angle) {
    put_pointers({source, destination, axis});
    put16(12, angle);
    call(6);
}

void ServiceClient::set_polygon_filler(std::uint32_t selector) {
    put32(0, selector);
    call(7);
}

void ServiceClient::set_reference_direction(FarPtr direction) {
    call_with_pointers(8, {direction});
}

void ServiceClient::set_depth_limits(std::int16_t near_distance, std::int32_t far_distance) {
    put16(0, near_distance);
    put32(2, static_cast<std::uint32_t>(far_distance));
    call(9);
}

void ServiceClient::set_drawing_mode(std::int16_t mode) {
    put16(0, mode);
    call(10);
}

void ServiceClient::make_direction(FarPtr result, Angles angles) {
    put_far(0, result);
    put_angles(4, angles);
    call(11);
}

void ServiceClient::make_rotation_matrix(FarPtr result, Angles angles) {
    put_far(0, result);
    put_angles(4, angles);
    call(12);
}

void ServiceClient::set_environment(FarPtr environment) {
    call_with_pointers(13, {environment});
}

void ServiceClient::fill_flat_polygon(FarPtr polygon, FarPtr colour) {
    call_with_pointers(22, {polygon, colour});
}

void ServiceClient::invert_matrix(FarPtr source, FarPtr destination) {
    call_with_pointers(30, {source, destination});
}

void ServiceClient::normalize_vector(FarPtr source, FarPtr destination) {
    call_with_pointers(32, {source, destination});
}

void ServiceClient::orthonormalize_matrix(FarPtr source, FarPtr destination, std::int16_t mode) {
    put_pointers({source, destination});
    put16(8, mode);
    call(34);
}

void ServiceClient::set_projection(std::int16_t projection_scale, std::int16_t depth_offset) {
    put16(0, projection_scale);
    put16(2, depth_offset);
    call(35);
}

void ServiceClient::set_outline_list(FarPtr list) {
    call_with_pointers(36, {list});
}

void ServiceClient::fill_textured_polygon(FarPtr descriptor, FarPtr polygon, FarPtr tex_coords) {
    call_with_pointers(102, {descriptor, polygon, tex_coords});
}

void ServiceClient::transform_scene_camera(FarPtr scene) {
    call_with_pointers(50, {scene});
}
void ServiceClient::transform_from_node(FarPtr viewer) {
    call_with_pointers(51, {viewer});
}
void ServiceClient::transform_scene_two_stage(FarPtr scene) {
    call_with_pointers(52, {scene});
}
void ServiceClient::draw_model(FarPtr model) {
    call_with_pointers(70, {model});
}
void ServiceClient::draw_node(FarPtr node) {
    call_with_pointers(71, {node});
}

void ServiceClient::rotate_vector_pair_about_axis(FarPtr first, FarPtr second, FarPtr axis, std::int16_t angle) {
    put_pointers({first, second, axis});
    put16(12, angle);
    call(74);
}

}  // namespace lumo3d::client
