#include "tools/window/view_command.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pc98/cycle_estimate.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/x86_processor.hpp"
#include "tools/atomic_output.hpp"
#include "tools/png_image.hpp"
#include "tools/printable_text.hpp"
#include "tools/scene/orbit_camera.hpp"
#include "tools/scene/scene_error.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"
#include "tools/window/file_watch.hpp"
#include "tools/window/refresh_rate.hpp"
#include "tools/window/sdl_window.hpp"
#include "tools/window/window_overlay.hpp"

namespace lumo3d::tools::window {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

constexpr const char* command_name = "lumo3d view";
// How often the scene's files are looked at for changes.
constexpr Seconds watch_interval{0.25};
// How long a message (a screenshot written) stays over the picture.
constexpr Seconds message_time{3.0};
// The clock the frames a second of a real 386 are given for (docs/cycle-estimate.md).
constexpr double reference_386_hz = 20'000'000;
// Timing LUMO3D.COM as a 386 would run it watches every instruction and makes a frame three to
// six times slower: a frame is timed when this many seconds and frames have passed since the
// last one timed, and every frame shown while paused.
constexpr Seconds estimate_interval{5.0};
constexpr int estimate_frames = 30;

// The files a scene is read from: the scene file, its OBJ models with the material files
// beside them, and its textures.
std::vector<fs::path> files_of(const scene::SceneDescription& description, const scene::CompiledScene* compiled) {
    std::set<fs::path> files{description.file};
    for (const scene::ModelDescription& m : description.models) {
        if (m.obj) {
            files.insert(*m.obj);
            std::error_code error;
            for (const fs::directory_entry& e : fs::directory_iterator(m.obj->parent_path(), error)) {
                if (e.path().extension() == ".mtl" || e.path().extension() == ".MTL") {
                    files.insert(e.path());
                }
            }
        }
        if (m.material.texture) {
            files.insert(*m.material.texture);
        }
    }
    if (compiled != nullptr) {
        for (const scene::CompiledTexture& t : compiled->textures) {
            files.insert(t.source);
        }
    }
    return {files.begin(), files.end()};
}

// A resident rendering the scene in its own machine; LUMO3D.COM's frames are also timed as a
// 386 would run them.
struct Resident {
    std::unique_ptr<scene::SceneMachine> machine;
    std::unique_ptr<pc98::CycleEstimate> estimate;  // for LUMO3D.COM
};

// A scene read, compiled and built into the machines that render it.
struct LoadedScene {
    std::unique_ptr<scene::CompiledScene> compiled;
    Resident native;
    Resident program;  // with a program folder
};

LoadedScene load(const ViewOptions& options, const scene::SceneDescription& description) {
    LoadedScene loaded;
    loaded.compiled = std::make_unique<scene::CompiledScene>(scene::compile_scene(description));
    MachineOptions native = options.machine;
    native.program_folder.reset();
    loaded.native.machine = std::make_unique<scene::SceneMachine>(*loaded.compiled, native);
    if (options.machine.program_folder) {
        loaded.program.machine = std::make_unique<scene::SceneMachine>(*loaded.compiled, options.machine);
        loaded.program.estimate = std::make_unique<pc98::CycleEstimate>(loaded.program.machine->machine().memory());
    }
    return loaded;
}

// F12's file beside the scene: SCENE-NNNN.png for frame NNNN; an earlier screenshot of the same
// frame (from another camera, say) is kept, and the new one is SCENE-NNNN-2.png, -3, ...
fs::path screenshot_name(const fs::path& scene_file, std::int32_t frame) {
    char number[16];
    std::snprintf(number, sizeof number, "%04d", frame);
    const fs::path folder = scene_file.parent_path();
    const std::string stem = scene_file.stem().string() + "-" + number;
    fs::path name = folder / (stem + ".png");
    for (int n = 2; fs::exists(name); ++n) {
        name = folder / (stem + "-" + std::to_string(n) + ".png");
    }
    return name;
}

void write_picture(const fs::path& file, const pc98::RgbImage& picture) {
    AtomicOutput out(file);
    write_png(out.temporary().string(), picture);
    out.commit();
}

class Viewer {
public:
    Viewer(const ViewOptions& options, scene::SceneDescription description, LoadedScene loaded)
        : m_options(options),
          m_scene(std::move(loaded)),
          m_camera(*m_scene.compiled),
          m_watch(files_of(description, m_scene.compiled.get())),
          m_use_program(static_cast<bool>(m_scene.program.machine)) {}

    int run(Window& window);

private:
    scene::CameraPlacement camera_now() const {
        return m_camera.placement(scene::scene_camera_at(*m_scene.compiled, m_frame));
    }
    scene::CameraPlacement scene_camera() const { return scene::scene_camera_at(*m_scene.compiled, m_frame); }
    std::int32_t last_frame() const { return m_options.frames ? *m_options.frames - 1 : m_scene.compiled->frames - 1; }

    // false: quit.
    bool handle(const WindowEvent& event);
    bool handle_key(const WindowEvent& event);
    void render();
    void reload();
    void take_screenshot();
    void say(const std::string& text);
    std::string title() const;
    pc98::RgbImage composed() const;

    const ViewOptions& m_options;
    LoadedScene m_scene;
    scene::OrbitCamera m_camera;
    FileWatch m_watch;
    bool m_use_program;
    std::int32_t m_frame = 0;
    bool m_paused = false;
    bool m_help = false;
    bool m_stale = true;    // the frame must be rendered again
    bool m_changed = true;  // the window must be drawn again
    pc98::RgbImage m_picture;
    std::optional<std::uint64_t> m_clocks;  // a frame of LUMO3D.COM's, as a 386 would take it
    std::int32_t m_estimated_frame = 0;
    int m_renders_since_estimate = 0;
    Clock::time_point m_estimated_at{};
    std::string m_error;  // of the last reload, until one succeeds
    std::string m_message;
    Clock::time_point m_message_until{};
    std::deque<Clock::time_point> m_rendered;  // when each of the last frames was done
};

void Viewer::say(const std::string& text) {
    m_message = text;
    m_message_until = Clock::now() + std::chrono::duration_cast<Clock::duration>(message_time);
    m_changed = true;
}

void Viewer::render() {
    Resident& resident = m_use_program ? m_scene.program : m_scene.native;
    const scene::CameraPlacement camera = camera_now();
    const Clock::time_point started = Clock::now();
    ++m_renders_since_estimate;
    if (resident.estimate &&
        (m_paused || !m_clocks ||
         (started - m_estimated_at >= estimate_interval && m_renders_since_estimate >= estimate_frames))) {
        m_renders_since_estimate = 0;
        pc98::InstructionCounting* counting = pc98::instruction_counting(resident.machine->machine());
        resident.estimate->reset();
        counting->start_counting(resident.estimate->observer());
        try {
            resident.machine->render_frame(m_frame, camera);
        } catch (...) {
            counting->stop_counting();
            throw;
        }
        counting->stop_counting();
        resident.estimate->finish();
        m_clocks = resident.estimate->clocks();
        m_estimated_frame = m_frame;
        m_estimated_at = started;
    } else {
        resident.machine->render_frame(m_frame, camera);
    }
    m_picture = resident.machine->monitor_picture();
    m_stale = false;
    m_changed = true;
    const Clock::time_point now = Clock::now();
    m_rendered.push_back(now);
    while (m_rendered.size() > 2 && now - m_rendered.front() > std::chrono::seconds(2)) {
        m_rendered.pop_front();
    }
}

void Viewer::reload() {
    try {
        scene::SceneDescription description = scene::read_scene_file(m_options.scene);
        try {
            LoadedScene loaded = load(m_options, description);
            m_watch = FileWatch(files_of(description, loaded.compiled.get()));
            if (m_options.frames && *m_options.frames > loaded.compiled->frames) {
                throw scene::SceneError(scene::SourcePlace{loaded.compiled->file},
                                        "--frames " + std::to_string(*m_options.frames) + " is more than the " +
                                            std::to_string(loaded.compiled->frames) + " frames of the scene");
            }
            m_scene = std::move(loaded);
            m_camera.set_scene(*m_scene.compiled);
            m_frame = std::min(m_frame, last_frame());
        } catch (...) {
            // Whatever the files hold now, watch them for the next edit.
            m_watch = FileWatch(files_of(description, nullptr));
            throw;
        }
        m_error.clear();
        m_stale = true;
        std::cerr << command_name << ": read " << m_options.scene.string() << " again" << std::endl;
    } catch (const std::exception& error) {
        m_error = printable(error.what());
        m_changed = true;
        std::cerr << command_name << ": " << m_error << " (the scene before it stays)" << std::endl;
    }
}

void Viewer::take_screenshot() {
    const fs::path file = screenshot_name(m_options.scene, m_frame);
    try {
        write_picture(file, m_picture);
        say("wrote " + file.filename().string());
        std::cerr << command_name << ": wrote " << file.string() << std::endl;
    } catch (const std::exception& error) {
        say(printable(error.what()));
        std::cerr << command_name << ": " << printable(error.what()) << std::endl;
    }
}

bool Viewer::handle_key(const WindowEvent& event) {
    using scene::OrbitAction;
    const auto orbit = [&](OrbitAction action) {
        m_camera.apply(action, scene_camera());
        m_stale = true;
    };
    switch (event.key) {
        case HostKey::escape:
            return false;
        case HostKey::left:
            orbit(OrbitAction::turn_left);
            break;
        case HostKey::right:
            orbit(OrbitAction::turn_right);
            break;
        case HostKey::up:
            orbit(OrbitAction::turn_up);
            break;
        case HostKey::down:
            orbit(OrbitAction::turn_down);
            break;
        case HostKey::plus:
            orbit(OrbitAction::nearer);
            break;
        case HostKey::minus:
            orbit(OrbitAction::farther);
            break;
        case HostKey::home:
            orbit(OrbitAction::reset);
            break;
        case HostKey::space:
            m_paused = !m_paused;
            m_changed = true;
            break;
        case HostKey::period:
            if (m_paused) {
                m_frame = m_frame >= last_frame() ? 0 : m_frame + 1;
                m_stale = true;
            }
            break;
        case HostKey::f1:
            m_help = !m_help;
            m_changed = true;
            break;
        case HostKey::f12:
            take_screenshot();
            break;
        case HostKey::tab:
            if (m_scene.program.machine) {
                m_use_program = !m_use_program;
                m_stale = true;
            } else {
                say("Tab: LUMO3D.COM renders with --path DIR");
            }
            break;
        case HostKey::letter:
            switch (event.letter) {
                case 'q':
                    return false;
                case 'w':
                    orbit(OrbitAction::forward);
                    break;
                case 'a':
                    orbit(OrbitAction::left);
                    break;
                case 's':
                    orbit(OrbitAction::backward);
                    break;
                case 'd':
                    orbit(OrbitAction::right);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return true;
}

bool Viewer::handle(const WindowEvent& event) {
    switch (event.kind) {
        case WindowEvent::Kind::quit:
            return false;
        case WindowEvent::Kind::key:
            return handle_key(event);
        case WindowEvent::Kind::drag:
            m_camera.drag(event.dx, event.dy, scene_camera());
            m_stale = true;
            return true;
        case WindowEvent::Kind::wheel:
            for (std::int32_t n = 0; n < std::abs(event.notches); ++n) {
                m_camera.apply(event.notches > 0 ? scene::OrbitAction::nearer : scene::OrbitAction::farther,
                               scene_camera());
            }
            m_stale = true;
            return true;
        case WindowEvent::Kind::redraw:
            m_changed = true;
            return true;
        case WindowEvent::Kind::text:
            return true;
    }
    return true;
}

std::string Viewer::title() const {
    std::string t = "lumo3d view: " + m_options.scene.filename().string() + " - frame " + std::to_string(m_frame);
    char text[96];
    if (m_paused) {
        t += " - paused";
    } else if (m_rendered.size() >= 2) {
        const double seconds = Seconds(m_rendered.back() - m_rendered.front()).count();
        std::snprintf(text, sizeof text, " - %.1f fps",
                      seconds > 0 ? static_cast<double>(m_rendered.size() - 1) / seconds : 0.0);
        t += text;
    }
    if (m_use_program && m_clocks) {
        std::snprintf(text, sizeof text, " - 386: %.2f M clocks, %.1f fps at 20 MHz (frame %d)",
                      static_cast<double>(*m_clocks) / 1e6,
                      *m_clocks > 0 ? reference_386_hz / static_cast<double>(*m_clocks) : 0.0, m_estimated_frame);
        t += text;
    }
    t += m_use_program ? " - LUMO3D.COM" : " - native resident";
    if (m_camera.moved()) {
        t += " - camera moved";
    }
    return t;
}

pc98::RgbImage Viewer::composed() const {
    pc98::RgbImage picture = m_picture;
    if (m_help) {
        draw_key_help(picture);
    }
    std::vector<std::string> lines;
    if (!m_error.empty()) {
        lines.push_back(m_error);
    }
    if (!m_message.empty() && Clock::now() < m_message_until) {
        lines.push_back(m_message);
    }
    draw_message_lines(picture, lines);
    return picture;
}

int Viewer::run(Window& window) {
    const auto frame_time = std::chrono::duration_cast<Clock::duration>(Seconds(1.0 / m_options.fps));
    const auto refresh_time = std::chrono::duration_cast<Clock::duration>(Seconds(1.0 / refresh_hz));
    render();
    Clock::time_point next_frame = Clock::now() + frame_time;
    Clock::time_point next_refresh = Clock::now();
    Clock::time_point next_look = Clock::now() + std::chrono::duration_cast<Clock::duration>(watch_interval);
    bool message_shown = false;
    std::string shown_title;
    for (;;) {
        // Input until the refresh is due; the picture changes at the refresh, as on the machine.
        for (Clock::time_point now = Clock::now(); now < next_refresh; now = Clock::now()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next_refresh - now).count();
            const std::optional<WindowEvent> event =
                window.next_event(static_cast<std::uint32_t>(std::max<long>(1, wait)));
            if (event && !handle(*event)) {
                return 0;
            }
        }
        while (const std::optional<WindowEvent> event = window.next_event(0)) {
            if (!handle(*event)) {
                return 0;
            }
        }
        const Clock::time_point now = Clock::now();
        next_refresh = std::max(next_refresh + refresh_time, now);
        if (now >= next_look) {
            next_look = now + std::chrono::duration_cast<Clock::duration>(watch_interval);
            if (m_watch.changed()) {
                reload();
            }
        }
        const bool last_shown = m_options.frames && m_frame == last_frame() && !m_stale && !m_changed;
        if (last_shown) {
            // The last frame has been on the screen for a refresh.
            if (m_options.screenshot) {
                write_picture(*m_options.screenshot, m_picture);
            }
            return 0;
        }
        if (!m_paused && !m_stale && now >= next_frame && !(m_options.frames && m_frame == last_frame())) {
            m_frame = m_frame >= last_frame() ? 0 : m_frame + 1;
            m_stale = true;
            // A host slower than the frame rate shows every frame, as fast as it can.
            next_frame = std::max(next_frame + frame_time, now);
        }
        if (m_paused) {
            next_frame = now + frame_time;
        }
        if (m_stale) {
            render();
        }
        const bool message_now = !m_message.empty() && Clock::now() < m_message_until;
        if (m_changed || message_now != message_shown) {
            window.show(composed());
            m_changed = false;
            message_shown = message_now;
        }
        const std::string t = title();
        if (t != shown_title) {
            window.set_title(t);
            shown_title = t;
        }
    }
}

}  // namespace

int run_view(const ViewOptions& options) {
    try {
        if (options.fps <= 0 || options.fps > 100) {
            throw std::runtime_error("--fps must lie above 0 and at most 100");
        }
        if (options.screenshot) {
            check_output_folder(*options.screenshot);
        }
        scene::SceneDescription description = scene::read_scene_file(options.scene);
        LoadedScene loaded = load(options, description);
        if (options.frames && (*options.frames < 1 || *options.frames > loaded.compiled->frames)) {
            throw std::runtime_error("--frames " + std::to_string(*options.frames) + " is not 1 to the " +
                                     std::to_string(loaded.compiled->frames) + " frames of the scene");
        }
        Viewer viewer(options, std::move(description), std::move(loaded));
        Window window("lumo3d view: " + options.scene.filename().string(), options.scale);
        return viewer.run(window);
    } catch (const pc98::MachineFault& fault) {
        std::cerr << command_name << ": machine fault: " << printable(fault.what()) << std::endl;
        return 1;
    } catch (const std::exception& error) {
        std::cerr << command_name << ": " << printable(error.what()) << std::endl;
        return 1;
    }
}

}  // namespace lumo3d::tools::window
