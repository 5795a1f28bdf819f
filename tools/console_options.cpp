#include "tools/console_options.hpp"

#include <unistd.h>

namespace lumo3d::tools {

void ConsoleOptions::add_color(CLI::App& app) {
    app.add_option("--color", color,
                   "Colour the console text: auto (when standard output is a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_val("auto");
}

void ConsoleOptions::add_raw(CLI::App& app) {
    app.add_flag("--raw", raw, "Write the exact bytes of the console (code page 932 and escape sequences)");
}

pc98::ColorMode ConsoleOptions::color_mode() const {
    if (color == "always" || (color == "auto" && isatty(STDOUT_FILENO))) {
        return pc98::ColorMode::always;
    }
    return pc98::ColorMode::never;
}

}  // namespace lumo3d::tools
