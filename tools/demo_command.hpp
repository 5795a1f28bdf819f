#pragma once
// lumo3d demo [-o demo.gif]: the scene shipped in examples/demo rendered as an animation.

namespace CLI {
class App;
}

namespace lumo3d::tools {

void add_demo_command(CLI::App& app, int& exit_code);

}  // namespace lumo3d::tools
