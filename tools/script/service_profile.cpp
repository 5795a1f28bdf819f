#include "tools/script/service_profile.hpp"

#include <cstdio>
#include <stdexcept>

#include "pc98/x86_processor.hpp"
#include "resident/service_functions.hpp"

namespace lumo3d::tools::script {

namespace {

pc98::InstructionCounting& counting_of(pc98::Machine& machine) {
    pc98::InstructionCounting* counting = pc98::instruction_counting(machine);
    if (counting == nullptr) {
        throw std::logic_error("a service profile needs the machine's x86 processor");
    }
    return *counting;
}

}  // namespace

std::string service_function_name(std::uint16_t number) {
    switch (static_cast<ServiceFunction>(number)) {
        case ServiceFunction::render_scene:
            return "render_scene";
        case ServiceFunction::rotate_vector_euler:
            return "rotate_vector_euler";
        case ServiceFunction::rotate_long_vector_euler:
            return "rotate_long_vector_euler";
        case ServiceFunction::transform_vector:
            return "transform_vector";
        case ServiceFunction::transform_long_vector:
            return "transform_long_vector";
        case ServiceFunction::rotate_vector_about_axis:
            return "rotate_vector_about_axis";
        case ServiceFunction::set_polygon_filler:
            return "set_polygon_filler";
        case ServiceFunction::set_reference_direction:
            return "set_reference_direction";
        case ServiceFunction::set_depth_limits:
            return "set_depth_limits";
        case ServiceFunction::set_drawing_mode:
            return "set_drawing_mode";
        case ServiceFunction::make_direction:
            return "make_direction";
        case ServiceFunction::make_rotation_matrix:
            return "make_rotation_matrix";
        case ServiceFunction::set_environment:
            return "set_environment";
        case ServiceFunction::start_graphics:
            return "start_graphics";
        case ServiceFunction::clear_planes:
            return "clear_planes";
        case ServiceFunction::set_draw_page:
            return "set_draw_page";
        case ServiceFunction::set_display_page:
            return "set_display_page";
        case ServiceFunction::set_palette_entry:
            return "set_palette_entry";
        case ServiceFunction::set_clip_window:
            return "set_clip_window";
        case ServiceFunction::stop_graphics:
            return "stop_graphics";
        case ServiceFunction::plot_plane_point:
            return "plot_plane_point";
        case ServiceFunction::fill_flat_polygon:
            return "fill_flat_polygon";
        case ServiceFunction::invert_matrix:
            return "invert_matrix";
        case ServiceFunction::normalize_vector:
            return "normalize_vector";
        case ServiceFunction::draw_plane_line_tiled:
            return "draw_plane_line_tiled";
        case ServiceFunction::orthonormalize_matrix:
            return "orthonormalize_matrix";
        case ServiceFunction::set_projection:
            return "set_projection";
        case ServiceFunction::set_outline_list:
            return "set_outline_list";
        case ServiceFunction::transform_scene_camera:
            return "transform_scene_camera";
        case ServiceFunction::transform_from_node:
            return "transform_from_node";
        case ServiceFunction::transform_scene_two_stage:
            return "transform_scene_two_stage";
        case ServiceFunction::set_span_pattern:
            return "set_span_pattern";
        case ServiceFunction::draw_model:
            return "draw_model";
        case ServiceFunction::draw_node:
            return "draw_node";
        case ServiceFunction::fill_plane_rectangle:
            return "fill_plane_rectangle";
        case ServiceFunction::fill_plane_gradient:
            return "fill_plane_gradient";
        case ServiceFunction::rotate_vector_pair_about_axis:
            return "rotate_vector_pair_about_axis";
        case ServiceFunction::transfer_frame:
            return "transfer_frame";
        case ServiceFunction::clear_frame:
            return "clear_frame";
        case ServiceFunction::fill_textured_polygon:
            return "fill_textured_polygon";
    }
    return "unknown";
}

ServiceProfile::ServiceProfile(pc98::Machine& machine)
    : m_counting(counting_of(machine)), m_estimate(machine.memory()) {}

void ServiceProfile::measure(std::size_t line, std::uint16_t function, const std::function<void()>& call) {
    // Counting ends however the call ends: a program exit unwinds through here.
    struct Measuring {
        ServiceProfile& p;
        std::size_t line;
        std::uint16_t function;
        ~Measuring() {
            p.m_counting.stop_counting();
            p.m_estimate.finish();
            p.m_calls.push_back(Call{line, function, p.m_counting.instructions(), p.m_estimate.clocks()});
        }
    };
    m_estimate.reset();
    m_counting.start_counting(m_estimate.observer());
    const Measuring measuring{*this, line, function};
    call();
}

void ServiceProfile::print(std::ostream& out) const {
    char row[160];
    std::snprintf(row, sizeof row, "%6s  %-34s %14s %16s\n", "line", "function", "instructions", "386 clocks");
    out << "profile: the service calls as LUMO3D.COM ran them (80386 clocks estimated, no wait states)\n" << row;
    std::uint64_t instructions = 0, clocks = 0;
    for (const Call& c : m_calls) {
        const std::string function = service_function_name(c.function) + " (" + std::to_string(c.function) + ")";
        std::snprintf(row, sizeof row, "%6zu  %-34s %14llu %16llu\n", c.line, function.c_str(),
                      static_cast<unsigned long long>(c.instructions), static_cast<unsigned long long>(c.clocks));
        out << row;
        instructions += c.instructions;
        clocks += c.clocks;
    }
    const std::string total = "total of " + std::to_string(m_calls.size()) + (m_calls.size() == 1 ? " call" : " calls");
    std::snprintf(row, sizeof row, "%6s  %-34s %14llu %16llu\n", "", total.c_str(),
                  static_cast<unsigned long long>(instructions), static_cast<unsigned long long>(clocks));
    out << row;
}

}  // namespace lumo3d::tools::script
