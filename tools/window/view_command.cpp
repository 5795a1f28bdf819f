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
#include "tools/printable_text.hpp"
#include "tools/refresh_loop.hpp"
#include "tools/refresh_pace.hpp"
#include "tools/scene/orbit_camera.hpp"
#include "tools/scene/scene_error.hpp"
#include "tools/scene/scene_file.hpp"
#include "tools/scene/scene_loader.hpp"
#include "tools/scene/scene_machine.hpp"
#include "tools/window/file_watch.hpp"
#include "tools/window/screenshot_file.hpp"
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

// A resident rendering the scene in its own machine, whose refreshes the window shows;
// LUMO3D.COM's frames are also timed as a 386 would run them.
// The loop lets go of its machine when it ends, so it always ends first: on destruction and
// before another resident's machine takes this one's place.
struct Resident {
    std::unique_ptr<scene::SceneMachine> machine;
    std::unique_ptr<pc98::CycleEstimate> estimate;  // for LUMO3D.COM
    std::unique_ptr<RefreshLoop> loop;              // the window's viewer on the machine

    Resident() = default;
    Resident(Resident&&) noexcept = default;
    Resident& operator=(Resident&& other) noexcept {
        loop.reset();
        machine = std::move(other.machine);
        estimate = std::move(other.estimate);
        loop = std::move(other.loop);
        return *this;
    }
    Resident(const Resident&) = delete;
    Resident& operator=(const Resident&) = delete;
    ~Resident() { loop.reset(); }
};

// A scene read, compiled and built into the machines that render it.
struct LoadedScene {
    std::unique_ptr<scene::CompiledScene> compiled;
    Resident native;
    Resident program;  // with a program folder
};

// Lets go of a loaded scene, each part before what it stands on: a loop watches its machine, a
// machine holds the compiled scene. (Moving another scene over it would free the machines first
// and then the loops, which still reach into them.)
void release(LoadedScene& scene) {
    for (Resident* resident : {&scene.native, &scene.program}) {
        resident->loop.reset();
        resident->estimate.reset();
        resident->machine.reset();
    }
    scene.compiled.reset();
}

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

class Viewer {
public:
    Viewer(const ViewOptions& options, scene::SceneDescription description, LoadedScene loaded)
        : m_options(options),
          m_scene(std::move(loaded)),
          m_camera(*m_scene.compiled),
          m_watch(files_of(description, m_scene.compiled.get())),
          m_use_program(static_cast<bool>(m_scene.program.machine)) {
        watch_refreshes(m_scene);
    }

    int run(Window& window);

private:
    // What the refreshes of the machine that renders are for: those that pass while a frame is
    // drawn go unshown (the frame is shown whole, at the refresh after it, as `render` takes it),
    // those between frames are shown at the PC-98's pace.
    enum class Phase : std::uint8_t { rendering, showing };

    scene::CameraPlacement camera_now() const {
        return m_camera.placement(scene::scene_camera_at(*m_scene.compiled, m_frame));
    }
    scene::CameraPlacement scene_camera() const { return scene::scene_camera_at(*m_scene.compiled, m_frame); }
    std::int32_t last_frame() const { return m_options.frames ? *m_options.frames - 1 : m_scene.compiled->frames - 1; }
    Resident& resident() { return m_use_program ? m_scene.program : m_scene.native; }

    void watch_refreshes(LoadedScene& loaded);
    void refreshed(const Refresh& refresh);
    void take_event(const WindowEvent& event);
    void show_next_refresh();
    bool frame_due();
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
    Window* m_window = nullptr;
    Phase m_phase = Phase::rendering;
    RefreshPace m_pace;
    bool m_cut_short = false;          // the last refresh's wait was cut short by an event
    std::deque<WindowEvent> m_events;  // taken at refreshes, handled between them
    bool m_quit = false;
    std::int32_t m_frame = 0;
    bool m_paused = false;
    bool m_help = false;
    bool m_stale = true;       // the frame must be rendered again
    bool m_changed = true;     // the window must be drawn again
    bool m_on_screen = false;  // the frame rendered last has been shown at a refresh
    pc98::RgbImage m_picture;  // what the monitor showed at the last refresh shown
    std::string m_shown_title;
    bool m_message_shown = false;
    // The next frame is due at this machine time of the machine that renders; the machine it was
    // set on, as a count of the changes of machine (Tab, a reload).
    pc98::machine_time::Nanoseconds m_next_frame = 0;
    std::uint64_t m_machine_changes = 0;
    std::optional<std::uint64_t> m_scheduled_on;
    std::optional<std::uint64_t> m_clocks;  // a frame of LUMO3D.COM's, as a 386 would take it
    std::int32_t m_estimated_frame = 0;
    int m_renders_since_estimate = 0;
    Clock::time_point m_estimated_at{};
    std::string m_error;  // of the last reload, until one succeeds
    std::string m_message;
    Clock::time_point m_message_until{};
    std::deque<Clock::time_point> m_rendered;  // when each of the last frames was done
};

void Viewer::watch_refreshes(LoadedScene& loaded) {
    for (Resident* resident : {&loaded.native, &loaded.program}) {
        if (resident->machine) {
            resident->loop = std::make_unique<RefreshLoop>(resident->machine->machine(),
                                                           [this](const Refresh& refresh) { refreshed(refresh); });
        }
    }
}

// Closing the window stops the machine at once, even in the middle of a frame of LUMO3D.COM's;
// every other event waits for the frame.
void Viewer::take_event(const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::quit) {
        m_quit = true;
        resident().loop->request_stop();
        return;
    }
    m_events.push_back(event);
}

// While a frame is drawn, the events wait for it. Between frames each refresh is shown at its
// time; an event cuts the wait short, so that what it changes is drawn at once and shown when
// that refresh was due: at the window's next refresh after the key, not the one after that. A
// wait that stands in for one cut short is not cut again, so that a stream of events (a drag)
// still shows a picture every refresh.
void Viewer::refreshed(const Refresh& refresh) {
    if (m_phase == Phase::rendering) {
        while (!m_quit) {
            const std::optional<WindowEvent> event = m_window->next_event(0);
            if (!event) {
                break;
            }
            take_event(*event);
        }
        return;
    }
    const bool may_cut_short = !m_cut_short;
    m_cut_short = false;
    m_window->events_until(m_pace.due(refresh.number(), Clock::now()), [&](const WindowEvent& event) {
        take_event(event);
        m_cut_short = may_cut_short;
        return !m_cut_short && !m_quit;
    });
    if (m_quit) {
        return;
    }
    if (m_cut_short) {
        m_pace.cut_short();
        return;
    }
    if (refresh.changed() || !m_on_screen) {
        m_picture = refresh.picture();
        m_on_screen = true;
        m_changed = true;
    }
    const bool message_now = !m_message.empty() && Clock::now() < m_message_until;
    if (m_changed || message_now != m_message_shown) {
        m_window->show(composed());
        m_changed = false;
        m_message_shown = message_now;
    }
    const std::string t = title();
    if (t != m_shown_title) {
        m_window->set_title(t);
        m_shown_title = t;
    }
}

void Viewer::show_next_refresh() {
    m_phase = Phase::showing;
    resident().loop->wait_for_refresh();
}

// Frames follow each other at the frame rate in the machine's time, which the shown refreshes
// keep to the wall clock's; a host slower than the frame rate shows every frame, as fast as it
// can. The time starts anew on the other machine after Tab or a reload.
bool Viewer::frame_due() {
    const auto frame_time = static_cast<pc98::machine_time::Nanoseconds>(1e9 / m_options.fps);
    const pc98::machine_time::Nanoseconds now = resident().machine->machine().clock().now();
    if (m_scheduled_on != m_machine_changes || m_paused) {
        m_scheduled_on = m_machine_changes;
        m_next_frame = now + frame_time;
        return false;
    }
    if (m_stale || now < m_next_frame || (m_options.frames && m_frame == last_frame())) {
        return false;
    }
    m_next_frame = std::max(m_next_frame + frame_time, now);
    return true;
}

void Viewer::say(const std::string& text) {
    m_message = text;
    m_message_until = Clock::now() + std::chrono::duration_cast<Clock::duration>(message_time);
    m_changed = true;
}

void Viewer::render() {
    Resident& resident = this->resident();
    m_phase = Phase::rendering;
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
    m_stale = false;
    m_on_screen = false;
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
            watch_refreshes(loaded);
            release(m_scene);
            m_scene = std::move(loaded);
            ++m_machine_changes;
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
    const fs::path file = screenshot_name(m_options.scene.parent_path(), m_options.scene.stem().string(),
                                          static_cast<std::uint64_t>(m_frame));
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
                ++m_machine_changes;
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

// The window ends at the first event that says so, taken at a refresh; closing the window in the
// middle of a frame stops the machine there (pc98::MachineStop).
int Viewer::run(Window& window) {
    m_window = &window;
    try {
        render();
        Clock::time_point next_look = Clock::now() + std::chrono::duration_cast<Clock::duration>(watch_interval);
        for (;;) {
            show_next_refresh();
            for (; !m_events.empty(); m_events.pop_front()) {
                if (!handle(m_events.front())) {
                    return 0;
                }
            }
            const Clock::time_point now = Clock::now();
            if (now >= next_look) {
                next_look = now + std::chrono::duration_cast<Clock::duration>(watch_interval);
                if (m_watch.changed()) {
                    reload();
                }
            }
            if (m_options.frames && m_frame == last_frame() && !m_stale && m_on_screen) {
                // The last frame has been on the screen for a refresh.
                if (m_options.screenshot) {
                    write_picture(*m_options.screenshot, m_picture);
                }
                return 0;
            }
            if (frame_due()) {
                m_frame = m_frame >= last_frame() ? 0 : m_frame + 1;
                m_stale = true;
            }
            if (m_stale) {
                render();
            }
        }
    } catch (const pc98::MachineStop&) {
        return 0;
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
