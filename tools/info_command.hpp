#pragma once
// lumo3d info SCENE: what a scene file becomes for the service.

namespace CLI {
class App;
}

namespace lumo3d::tools {

void add_info_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
