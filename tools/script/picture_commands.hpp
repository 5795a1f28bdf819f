#pragma once
// The commands that write pictures of the machine as PNG files.

#include <string>

#include "tools/script/command_table.hpp"

namespace lumo3d::tools::script {

// png display FILE: the graphics screen as the monitor shows it, 640 x 400.
enum class PictureSource : std::uint8_t { display };
struct PictureCommand {
    PictureSource source = PictureSource::display;
    std::string file;
};
PictureCommand parse_picture(const Arguments& arguments);
// A file that cannot be written prints "FAIL line L: cannot write FILE: reason", makes the
// exit status 1, and the script goes on.
void run_picture(RunContext& context, const PictureCommand& command);

}  // namespace lumo3d::tools::script
