#include "tools/script/picture_commands.hpp"

#include <stdexcept>

#include "pc98/display/display_picture.hpp"
#include "resident/host/resident_program.hpp"
#include "resident/resident_data.hpp"
#include "tools/frame_picture.hpp"
#include "tools/png_image.hpp"
#include "tools/script/file_commands.hpp"
#include "tools/script/parse_error.hpp"
#include "tools/script/run_error.hpp"

namespace lumo3d::tools::script {

namespace {

pc98::RgbImage frame_picture(pc98::Machine& machine) {
    const std::optional<pc98::FarPtr> resident = find_resident_data(machine);
    if (!resident) {
        throw std::runtime_error("no frame buffer: LUMO3D is not resident");
    }
    const pc98::FarPtr frame = machine.memory().read_far(
        *resident + resident_field::state + static_cast<std::uint32_t>(offsetof(ServiceState, frame_buffer)));
    if (frame.is_null()) {
        throw std::runtime_error("no frame buffer: function 13 has not set one");
    }
    return render_frame_buffer(machine.memory(), frame, machine.display());
}

}  // namespace

PictureCommand parse_picture(const Arguments& arguments) {
    if (arguments.words[0] == "display") {
        return PictureCommand{PictureSource::display, std::string(arguments.words[1])};
    }
    if (arguments.words[0] == "frame") {
        return PictureCommand{PictureSource::frame, std::string(arguments.words[1])};
    }
    throw ParseError("expected what to picture (display or frame), not '" + std::string(arguments.words[0]) + "'");
}

void run_picture(RunContext& context, const PictureCommand& command) {
    check_host_files(context, command.file);
    try {
        write_png(command.file, command.source == PictureSource::display
                                    ? pc98::render_displayed_page(context.machine.display())
                                    : frame_picture(context.machine));
    } catch (const std::runtime_error& error) {
        // As every file command: a picture that cannot be made ends the script, as a save does.
        throw RunError(error.what());
    }
}

}  // namespace lumo3d::tools::script
