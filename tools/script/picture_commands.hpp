#pragma once
// The commands that write pictures of the machine as PNG files.

#include <string>

#include "tools/script/command_table.hpp"

namespace lumo3d::tools::script {

// png display FILE: the graphics screen as the monitor shows it, 640 x 400.
// png frame FILE: the resident service's frame buffer (the one function 13 set), 640 x 200,
// two dots a byte (low nibble left) in the current palette.
enum class PictureSource : std::uint8_t { display, frame };
struct PictureCommand {
    PictureSource source = PictureSource::display;
    std::string file;
};
PictureCommand parse_picture(const Arguments& arguments);
// A file that cannot be written, or a frame buffer that does not exist yet, ends the script with
// RunError, as every file command that cannot do its work does.
void run_picture(RunContext& context, const PictureCommand& command);

}  // namespace lumo3d::tools::script
