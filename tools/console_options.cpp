#include "tools/console_options.hpp"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace lumo3d::tools {

void ConsoleOptions::add_color(CLI::App& app) {
    app.add_option("--color", color,
                   "Colour the console text: auto (when standard output is a terminal, unless NO_COLOR is set or "
                   "TERM=dumb), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->default_val("auto");
}

void ConsoleOptions::add_raw(CLI::App& app) {
    app.add_flag("--raw", raw, "Write the exact bytes of the console (code page 932 and escape sequences)");
}

namespace {

// "auto" colours a terminal unless the user asked for no colour (NO_COLOR set to anything but
// the empty string) or the terminal cannot show it (TERM=dumb).
bool colour_wanted_on_terminal() {
    const char* no_color = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return !(no_color && *no_color) && !(term && std::string_view(term) == "dumb");
}

}  // namespace

pc98::ColorMode ConsoleOptions::color_mode() const {
    return color_mode_for(isatty(STDOUT_FILENO) != 0);
}

pc98::ColorMode ConsoleOptions::color_mode_for(bool terminal) const {
    if (color == "always" || (color == "auto" && terminal && colour_wanted_on_terminal())) {
        return pc98::ColorMode::always;
    }
    return pc98::ColorMode::never;
}

}  // namespace lumo3d::tools
