#pragma once
// lumo3d render SCENE -o OUT: a scene file rendered through the service, see render_output.hpp.

namespace CLI {
class App;
}

namespace lumo3d::tools {

void add_render_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
