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

void ServiceClient::call_with_pointers(ServiceFunction function, std::initializer_list<FarPtr> pointers) {
    put_pointers(pointers);
    call(function);
}

void ServiceClient::render_scene(FarPtr scene) {
    call_with_pointers(ServiceFunction::render_scene, {scene});
}

void ServiceClient::rotate_vector_euler(FarPtr source, FarPtr destination, Angles angles) {
    put_pointers({source, destination});
    put_angles(8, angles);
    call(ServiceFunction::rotate_vector_euler);
}

void ServiceClient::rotate_long_vector_euler(FarPtr source, FarPtr destination, Angles angles) {
    put_pointers({source, destination});
    put_angles(8, angles);
    call(ServiceFunction::rotate_long_vector_euler);
}

void ServiceClient::transform_vector(FarPtr source, FarPtr destination, FarPtr matrix) {
    call_with_pointers(ServiceFunction::transform_vector, {source, destination, matrix});
}

void ServiceClient::transform_long_vector(FarPtr source, FarPtr destination, FarPtr matrix) {
    call_with_pointers(ServiceFunction::transform_long_vector, {source, destination, matrix});
}

void ServiceClient::rotate_vector_about_axis(FarPtr source, FarPtr destination, FarPtr axis, std::int16_t angle) {
    put_pointers({source, destination, axis});
    put16(12, angle);
    call(ServiceFunction::rotate_vector_about_axis);
}

void ServiceClient::set_polygon_filler(std::uint32_t selector) {
    put32(0, selector);
    call(ServiceFunction::set_polygon_filler);
}

void ServiceClient::set_reference_direction(FarPtr direction) {
    call_with_pointers(ServiceFunction::set_reference_direction, {direction});
}

void ServiceClient::set_depth_limits(std::int16_t near_distance, std::int32_t far_distance) {
    put16(0, near_distance);
    put32(2, static_cast<std::uint32_t>(far_distance));
    call(ServiceFunction::set_depth_limits);
}

void ServiceClient::set_drawing_mode(std::int16_t mode) {
    put16(0, mode);
    call(ServiceFunction::set_drawing_mode);
}

void ServiceClient::make_direction(FarPtr result, Angles angles) {
    put_far(0, result);
    put_angles(4, angles);
    call(ServiceFunction::make_direction);
}

void ServiceClient::make_rotation_matrix(FarPtr result, Angles angles) {
    put_far(0, result);
    put_angles(4, angles);
    call(ServiceFunction::make_rotation_matrix);
}

void ServiceClient::set_environment(FarPtr environment) {
    call_with_pointers(ServiceFunction::set_environment, {environment});
}

void ServiceClient::fill_flat_polygon(FarPtr polygon, FarPtr colour) {
    call_with_pointers(ServiceFunction::fill_flat_polygon, {polygon, colour});
}

void ServiceClient::invert_matrix(FarPtr source, FarPtr destination) {
    call_with_pointers(ServiceFunction::invert_matrix, {source, destination});
}

void ServiceClient::normalize_vector(FarPtr source, FarPtr destination) {
    call_with_pointers(ServiceFunction::normalize_vector, {source, destination});
}

void ServiceClient::orthonormalize_matrix(FarPtr source, FarPtr destination, std::int16_t mode) {
    put_pointers({source, destination});
    put16(8, mode);
    call(ServiceFunction::orthonormalize_matrix);
}

void ServiceClient::set_projection(std::int16_t projection_scale, std::int16_t depth_offset) {
    put16(0, projection_scale);
    put16(2, depth_offset);
    call(ServiceFunction::set_projection);
}

void ServiceClient::set_outline_list(FarPtr list) {
    call_with_pointers(ServiceFunction::set_outline_list, {list});
}

void ServiceClient::fill_textured_polygon(FarPtr descriptor, FarPtr polygon, FarPtr tex_coords) {
    call_with_pointers(ServiceFunction::fill_textured_polygon, {descriptor, polygon, tex_coords});
}

void ServiceClient::transform_scene_camera(FarPtr scene) {
    call_with_pointers(ServiceFunction::transform_scene_camera, {scene});
}
void ServiceClient::transform_from_node(FarPtr viewer) {
    call_with_pointers(ServiceFunction::transform_from_node, {viewer});
}
void ServiceClient::transform_scene_two_stage(FarPtr scene) {
    call_with_pointers(ServiceFunction::transform_scene_two_stage, {scene});
}
void ServiceClient::draw_model(FarPtr model) {
    call_with_pointers(ServiceFunction::draw_model, {model});
}
void ServiceClient::draw_node(FarPtr node) {
    call_with_pointers(ServiceFunction::draw_node, {node});
}

void ServiceClient::rotate_vector_pair_about_axis(FarPtr first, FarPtr second, FarPtr axis, std::int16_t angle) {
    put_pointers({first, second, axis});
    put16(12, angle);
    call(ServiceFunction::rotate_vector_pair_about_axis);
}

}  // namespace lumo3d::client
