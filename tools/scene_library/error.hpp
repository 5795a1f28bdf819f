#pragma once
// The one exception the scene library throws for what is wrong with a scene, its files or a
// request: its message is one line that names the file (and line and column) or the value at
// fault, "room.toml:12:9: 'scale' must be a whole number", ready to be shown to a user as it is.

#include <stdexcept>

namespace lumo3d::scenes {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lumo3d::scenes
