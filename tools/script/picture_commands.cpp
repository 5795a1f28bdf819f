#include "tools/script/picture_commands.hpp"

#include <stdexcept>

#include "pc98/display/display_picture.hpp"
#include "tools/png_image.hpp"
#include "tools/script/parse_error.hpp"

namespace lumo3d::tools::script {

PictureCommand parse_picture(const Arguments& arguments) {
    if (arguments.words[0] != "display") {
        throw ParseError("expected what to picture (display), not '" + std::string(arguments.words[0]) + "'");
    }
    return PictureCommand{PictureSource::display, std::string(arguments.words[1])};
}

void run_picture(RunContext& context, const PictureCommand& command) {
    try {
        write_png(command.file, pc98::render_displayed_page(context.machine.display()));
    } catch (const std::runtime_error& error) {
        ++context.failures;
        context.output.line("FAIL line " + std::to_string(context.line) + ": " + error.what());
    }
}

}  // namespace lumo3d::tools::script
