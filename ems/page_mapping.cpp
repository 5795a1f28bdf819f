#include "ems/page_mapping.hpp"

#include "generated/lumo3d_messages.hpp"
#include "platform/assembly_routine.hpp"
#include "resident/console_output.hpp"

namespace lumo3d {

namespace {

// The 16-bit build's call (ems/dos/page_mapping.asm): the same INT 67h with the registers loaded
// directly, its status back.
extern "C" LUMO3D_ASSEMBLY_ROUTINE std::uint32_t lumo3d_map_ems_page(std::uint32_t physical_page,
                                                                     std::uint32_t logical_page, std::uint32_t handle);

std::uint8_t mapping_status(Platform& p, std::uint8_t physical_page, std::uint16_t logical_page, std::uint16_t handle) {
    if constexpr (Platform::kernels_in_assembly) {
        return static_cast<std::uint8_t>(lumo3d_map_ems_page(physical_page, logical_page, handle));
    }
    Registers r;
    r.ax = static_cast<std::uint16_t>(ems_map_handle_page << 8 | physical_page);
    r.bx = logical_page;
    r.dx = handle;
    p.int86(ems_vector, r);
    return r.ah();
}

}  // namespace

void map_ems_page(Platform& p, std::uint8_t physical_page, std::uint16_t logical_page, std::uint16_t handle) {
    if (const std::uint8_t status = mapping_status(p, physical_page, logical_page, handle); status != 0) {
        print(p, messages::ems_error, static_cast<std::int32_t>(status));
    }
}

void map_texture_pages(Platform& p, std::uint16_t first_page, std::uint16_t handle) {
    for (std::uint8_t physical = 0; physical < texture_physical_pages; ++physical) {
        map_ems_page(p, physical, static_cast<std::uint16_t>(first_page + physical), handle);
    }
}

}  // namespace lumo3d
