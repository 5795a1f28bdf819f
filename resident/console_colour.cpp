// The console's colour escape, which only the installer writes: in a file of its own, which
// LUMO3D.COM keeps with the installer's code, out of the resident image (resident/dos/lumo3d.ld).

#include "generated/lumo3d_messages.hpp"
#include "resident/console_output.hpp"

namespace lumo3d {

void set_console_colour(Platform& p, std::int16_t code) {
    print(p, messages::colour, static_cast<std::int32_t>(code));
}

}  // namespace lumo3d
