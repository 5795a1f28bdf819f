#pragma once
// The console options shared by the subcommands: --color=auto|always|never, as GNU tools
// take it ("auto" colours only when standard output is a terminal, and not when NO_COLOR is set
// to a non-empty value or TERM is dumb), and --raw.

#include <string>

// The command line library only where options are added (its header is heavy to compile).
namespace CLI {
class App;
}

#include "pc98/console_renderer.hpp"

namespace lumo3d::tools {

struct ConsoleOptions {
    std::string color = "auto";
    bool raw = false;

    void add_color(CLI::App& app);
    void add_raw(CLI::App& app);
    // For standard output; color_mode_for(terminal) says it for an output that is a terminal or not.
    pc98::ColorMode color_mode() const;
    pc98::ColorMode color_mode_for(bool terminal) const;
    pc98::ConsoleOutput output() const { return raw ? pc98::ConsoleOutput::raw : pc98::ConsoleOutput::text; }
};

}  // namespace lumo3d::tools
