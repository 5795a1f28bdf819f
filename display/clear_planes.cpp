#include "display/clear_planes.hpp"

#include "display/charger_mode.hpp"
#include "display/display_ports.hpp"

namespace lumo3d {

namespace {
constexpr std::uint16_t cleared_bytes = 16000;  // 200 rows of 80 bytes
}  // namespace

void clear_planes(Platform& p) {
    out_charger_mode(p, charger_mode::tile_write);
    for (int plane = 0; plane < 4; ++plane) {
        p.out8(display_port::charger_tile, 0x00);
    }
    // In tile-write mode the data written does not matter: each store puts the four tiles.
    p.fill(FarPtr::at(plane_segment::plane1, 0), cleared_bytes, 0);
    out_charger_mode(p, charger_mode::off);
}

}  // namespace lumo3d
