#include "tools/dos_command.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc98/display/rgb_image.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/keyboard.hpp"
#include "pc98/machine_fault.hpp"
#include "tools/atomic_output.hpp"
#include "tools/console_options.hpp"
#include "tools/fault_text.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/png_image.hpp"
#include "tools/printable_text.hpp"
#include "tools/refresh_loop.hpp"
#include "tools/screen_recording.hpp"

namespace lumo3d::tools {

namespace {

// The command line: LUMO3D with the arguments, unless the first argument is itself the name of
// a program of the machine (LUMO3D, or NAME for a NAME.COM of the program folder), which then
// runs with the rest: "lumo3d dos R" and "lumo3d dos LUMO3D R" both remove the service.
std::string command_line(const std::vector<std::string>& arguments, const MachineOptions& machine) {
    std::string line = "LUMO3D";
    std::size_t first = 0;
    if (!arguments.empty()) {
        std::string name = arguments.front();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name.ends_with(".COM")) {
            name.resize(name.size() - 4);
        }
        const bool in_folder = machine.program_folder && pc98::Dos::has_program_file(*machine.program_folder, name);
        if (name == "LUMO3D" || in_folder) {
            line = arguments.front();
            first = 1;
        }
    }
    for (std::size_t i = first; i < arguments.size(); ++i) {
        line += ' ' + arguments[i];
    }
    return line;
}

// The pictures a run writes: made as the run goes, committed at its end.
class RunPictures {
public:
    RunPictures(const DosOptions& options, pc98::Machine& machine, DosWatcher* watcher)
        : m_options(options),
          m_machine(machine),
          m_watcher(watcher),
          m_loop(machine, [this](const Refresh& refresh) { refreshed(refresh); }) {
        if (options.screenshot) {
            m_screenshot.emplace(*options.screenshot);
        }
        if (options.record) {
            m_record.emplace(*options.record);
            m_recording.emplace(m_record->temporary().string());
        }
        if (options.screenshot_at_key) {
            m_loop.set_key_wait([this](pc98::Keyboard::KeyRequest request) { key_wanted(request); });
        }
        if (m_watcher) {
            m_watcher->watch(machine, m_loop);
        }
    }

    // Writes the files; false, after a message, when the screenshot at a key was never taken.
    bool write() {
        if (m_recording) {
            const std::uint64_t now = m_machine.clock().refreshes();
            m_recording->add(now, m_loop.picture());
            m_recording->finish(now);
            m_record->commit();
        }
        if (m_screenshot) {
            if (m_options.screenshot_at_key && !m_key_screen) {
                std::cerr << "lumo3d dos: no program waited for a key, so --screenshot-at-key wrote no "
                          << m_options.screenshot->string() << std::endl;
                return false;
            }
            write_png(m_screenshot->temporary().string(), m_key_screen ? *m_key_screen
                                                          : m_watcher  ? m_watcher->screen(m_loop)
                                                                       : m_loop.picture());
            m_screenshot->commit();
        }
        return true;
    }

private:
    void refreshed(const Refresh& refresh) {
        if (m_recording && refresh.changed()) {
            m_recording->add(refresh.number(), refresh.picture());
        }
        if (m_watcher) {
            m_watcher->refreshed(refresh);
        }
    }

    // The first time a program asks for a key that is not there, the screen is taken and RETURN
    // typed; a program that waits for another one after it waits for a key no one types.
    void key_wanted(pc98::Keyboard::KeyRequest request) {
        if (!m_key_screen) {
            m_key_screen = m_loop.picture();
            m_machine.keyboard().type(screenshot_key);
        } else if (request == pc98::Keyboard::KeyRequest::read) {
            throw pc98::MachineFault(
                "a program waits for a key after the one --screenshot-at-key typed, and none is typed ahead (type "
                "more with --keys)");
        }
    }

    const DosOptions& m_options;
    pc98::Machine& m_machine;
    DosWatcher* m_watcher;
    RefreshLoop m_loop;
    std::optional<AtomicOutput> m_screenshot;
    std::optional<AtomicOutput> m_record;
    std::optional<ScreenRecording> m_recording;
    std::optional<pc98::RgbImage> m_key_screen;
};

}  // namespace

// The lines run one after another on the one machine, as at its prompt, whatever each one's
// exit code; the exit status is the last line's, as a shell's is (1 for a line DOS does not
// know, after its message). A machine fault ends the run as it ends a script: the console
// output so far, then one line; the screenshot and the recording still show the screen as
// the fault left it. A watcher that stops the run gives its exit status; the lines after the one
// stopped do not run, and the pictures show the screen as it stood then.
int run_dos(const DosOptions& options, DosWatcher* watcher) {
    // Nothing but DOS programs runs on this machine, so they have all 640 KB.
    MachineOptions machine_options = options.machine;
    machine_options.dos_memory = pc98::memory_map::DosMemory::whole;
    auto machine = make_fresh_machine(machine_options);
    machine->keyboard().type(options.keys);
    std::optional<RunPictures> pictures;
    try {
        pictures.emplace(options, *machine, watcher);
    } catch (const std::exception& error) {
        std::cerr << "lumo3d dos: " << error.what() << std::endl;
        return 1;
    }
    pc98::ConsoleRenderer renderer(options.console.color_mode(), options.console.output());
    machine->console().set_listener([&](std::span<const std::uint8_t> bytes) {
        std::cout << renderer.feed(bytes);
        if (watcher) {
            watcher->console(bytes);
        }
    });
    const std::vector<std::string> lines =
        options.commands.empty() ? std::vector<std::string>{command_line(options.arguments, options.machine)}
                                 : options.commands;
    const auto end_console = [&] {
        machine->console().set_listener(nullptr);
        std::cout << renderer.finish() << std::flush;
    };
    int exit_code = 0;
    try {
        for (const std::string& line : lines) {
            if (watcher) {
                watcher->line_started(line);
            }
            const auto status = machine->dos().run_command(line);
            exit_code = status ? status->code : 1;
        }
    } catch (const pc98::MachineStop&) {
        // Only a watcher asks the machine to stop.
        exit_code = watcher ? watcher->stopped_status() : 1;
    } catch (const pc98::MachineFault& fault) {
        end_console();
        std::cerr << "lumo3d dos: machine fault: " << printable(fault_text(fault)) << std::endl;
        exit_code = -1;
    } catch (const std::exception& error) {
        // The watcher's own failure (a window that can no longer be drawn into, say).
        if (!watcher) {
            throw;
        }
        end_console();
        std::cerr << "lumo3d dos: " << printable(error.what()) << std::endl;
        exit_code = -1;
    }
    if (exit_code >= 0) {
        end_console();
    }
    try {
        if (!pictures->write()) {
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "lumo3d dos: " << error.what() << std::endl;
        return 1;
    }
    return exit_code < 0 ? 1 : exit_code;
}

}  // namespace lumo3d::tools
