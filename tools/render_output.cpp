#include "tools/render_output.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>
#include <stdexcept>
#include <vector>

#include "tools/atomic_output.hpp"
#include "tools/fault_text.hpp"
#include "tools/gif_writer.hpp"
#include "tools/png_image.hpp"
#include "tools/refresh_loop.hpp"
#include "tools/scene/quantise.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"

namespace lumo3d::tools {

namespace {

enum class OutputKind : std::uint8_t { one_png, gif, numbered_png };

// "frames/f%03d.png": a printf-style conversion for the frame number, %d with optional flags and
// width; any other % is refused, "%%" is a percent sign.
const std::regex& number_pattern() {
    static const std::regex pattern("%[0 ]?[0-9]{0,2}d");
    return pattern;
}

OutputKind kind_of(const std::filesystem::path& output) {
    std::string extension = output.extension().string();
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::string name = output.filename().string();
    const bool numbered = std::regex_search(name, number_pattern());
    if (extension == ".gif" && !numbered) {
        return OutputKind::gif;
    }
    if (extension == ".png") {
        return numbered ? OutputKind::numbered_png : OutputKind::one_png;
    }
    throw std::runtime_error("cannot tell what to write from " + output.string() +
                             ": the output ends in .png (one frame, or numbered frames with %d in the name) or "
                             ".gif (an animation)");
}

}  // namespace

std::filesystem::path numbered_output(const std::filesystem::path& output, std::int32_t frame) {
    const std::string name = output.filename().string();
    std::smatch match;
    if (!std::regex_search(name, match, number_pattern())) {
        return output;
    }
    // As printf's %d of a number that is not negative: '0' pads with zeros, ' ' puts a space in
    // the sign's place, the width pads with spaces on the left.
    const std::string conversion = match.str();
    const char flag = conversion[1] == '0' || conversion[1] == ' ' ? conversion[1] : '\0';
    const std::string width_digits =
        conversion.substr(flag != '\0' ? 2 : 1, conversion.size() - (flag != '\0' ? 3 : 2));
    const std::size_t width = width_digits.empty() ? 0 : static_cast<std::size_t>(std::stoi(width_digits));
    std::string number = std::to_string(frame);
    if (flag == ' ') {
        number = " " + number;
    }
    if (number.size() < width) {
        number.insert(0, width - number.size(), flag == '0' ? '0' : ' ');
    }
    return output.parent_path() / (match.prefix().str() + number + match.suffix().str());
}

namespace {

class Progress {
public:
    Progress(std::int32_t total, bool shown) : m_total(total), m_shown(shown), m_start(clock::now()) {}
    ~Progress() {
        if (m_shown && m_drawn) {
            std::cerr << "\r\x1b[K" << std::flush;
        }
    }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void done(std::int32_t frames) {
        if (!m_shown) {
            return;
        }
        const double seconds = std::chrono::duration<double>(clock::now() - m_start).count();
        const double rate = seconds > 0 ? frames / seconds : 0;
        const double left = rate > 0 ? (m_total - frames) / rate : 0;
        constexpr int width = 30;
        const int filled = static_cast<int>(static_cast<long>(width) * frames / m_total);
        char line[160];
        std::snprintf(line, sizeof line, "\r[%s%s] %d/%d frames  %.1f fps  %d:%02d left",
                      std::string(static_cast<std::size_t>(filled), '#').c_str(),
                      std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), frames, m_total, rate,
                      static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        std::cerr << line << std::flush;
        m_drawn = true;
    }

private:
    using clock = std::chrono::steady_clock;
    std::int32_t m_total;
    bool m_shown;
    clock::time_point m_start;
    bool m_drawn = false;
};

// The frame just drawn: the frame buffer, or what the monitor shows at the next refresh, as the
// refresh loop hands it out (the frame is on the display planes by then).
pc98::RgbImage picture_of(const scene::SceneMachine& machine, RefreshLoop& loop, bool frame_buffer) {
    if (frame_buffer) {
        return machine.frame_buffer_picture();
    }
    loop.wait_for_refresh();
    return loop.picture();
}

void render(const RenderRequest& request, const std::string& command_name) {
    const OutputKind kind = kind_of(request.output);
    check_output_folder(request.output);
    if (request.fps <= 0 || request.fps > 100) {
        throw std::runtime_error("--fps must lie above 0 and at most 100");
    }
    const scene::CompiledScene compiled = scene::load_scene(request.scene);
    if (request.show_warnings && !request.quiet) {
        for (const std::string& warning : compiled.warnings) {
            std::cerr << command_name << ": warning: " << warning << "\n";
        }
        std::cerr << std::flush;
    }
    if (request.frame && (*request.frame < 0 || *request.frame >= compiled.frames)) {
        throw std::runtime_error("--frame " + std::to_string(*request.frame) + " is not a frame of the scene (0 to " +
                                 std::to_string(compiled.frames - 1) + ")");
    }
    if (request.frame && kind != OutputKind::one_png) {
        throw std::runtime_error("--frame picks one frame, for an output ending in .png without %d");
    }
    scene::SceneMachine machine(compiled, request.machine);
    RefreshLoop loop(machine.machine(), {});
    if (kind == OutputKind::one_png) {
        machine.render_frame(request.frame.value_or(0));
        AtomicOutput out(request.output);
        write_png(out.temporary().string(), picture_of(machine, loop, request.frame_buffer));
        out.commit();
        return;
    }
    const bool shown = !request.quiet && compiled.frames > 1 && isatty(STDERR_FILENO) != 0;
    Progress progress(compiled.frames, shown);
    if (kind == OutputKind::gif) {
        AtomicOutput out(request.output);
        std::vector<pc98::Rgb> colours;
        for (const scene::PaletteEntry& e : compiled.palette) {
            const scene::Colour c = scene::shown_colour(e);
            colours.push_back(pc98::Rgb{c.red, c.green, c.blue});
        }
        colours.push_back(pc98::Rgb{0, 0, 0});  // stopped graphics, blank rasters
        const std::uint32_t height = request.frame_buffer ? 200 : 400;
        GifWriter gif(out.temporary().string(), 640, height, colours, request.fps);
        for (std::int32_t f = 0; f < compiled.frames; ++f) {
            machine.render_frame(f);
            gif.add_frame(picture_of(machine, loop, request.frame_buffer));
            progress.done(f + 1);
        }
        gif.close();
        out.commit();
        return;
    }
    std::vector<AtomicOutput> outputs;
    for (std::int32_t f = 0; f < compiled.frames; ++f) {
        machine.render_frame(f);
        outputs.emplace_back(numbered_output(request.output, f));
        write_png(outputs.back().temporary().string(), picture_of(machine, loop, request.frame_buffer));
        progress.done(f + 1);
    }
    commit_all(outputs);
}

}  // namespace

int render_to_files(const RenderRequest& request, const std::string& command_name) {
    try {
        render(request, command_name);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << command_name << ": " << fault_text(error) << std::endl;
        return 1;
    }
}

}  // namespace lumo3d::tools
