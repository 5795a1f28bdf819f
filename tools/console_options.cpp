#include "tools/console_options.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace lumo3d::tools {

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
