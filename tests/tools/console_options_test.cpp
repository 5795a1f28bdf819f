// When the console text is coloured: --color, whether the output is a terminal, and the
// environment's wishes (NO_COLOR, TERM=dumb), which only "auto" heeds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tools/console_options.hpp"

namespace lumo3d::tools {
namespace {

void set_or_unset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

TEST(ConsoleOptions, AutoColoursATerminalUnlessNoColorOrADumbTerminalSaysOtherwise) {
    using pc98::ColorMode;
    struct Case {
        const char* color;
        bool terminal;
        std::optional<std::string> no_color;
        std::optional<std::string> term;
        ColorMode expected;
    };
    const Case cases[] = {
        {"auto", true, std::nullopt, "xterm", ColorMode::always},
        {"auto", false, std::nullopt, "xterm", ColorMode::never},
        {"auto", true, "1", "xterm", ColorMode::never},
        {"auto", true, "", "xterm", ColorMode::always},  // NO_COLOR counts only when not empty
        {"auto", true, std::nullopt, "dumb", ColorMode::never},
        {"auto", true, std::nullopt, std::nullopt, ColorMode::always},
        {"always", false, "1", "dumb", ColorMode::always},  // asked for: given
        {"never", true, std::nullopt, "xterm", ColorMode::never},
    };
    for (const Case& c : cases) {
        set_or_unset("NO_COLOR", c.no_color);
        set_or_unset("TERM", c.term);
        ConsoleOptions options;
        options.color = c.color;
        EXPECT_EQ(options.color_mode_for(c.terminal), c.expected)
            << "--color=" << c.color << (c.terminal ? " on a terminal" : " into a file")
            << " NO_COLOR=" << c.no_color.value_or("(unset)") << " TERM=" << c.term.value_or("(unset)");
    }
}

}  // namespace
}  // namespace lumo3d::tools
