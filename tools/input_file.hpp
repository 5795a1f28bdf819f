#pragma once
// Files the tools read from outside (scene files, models, materials, textures, asset files),
// read with a limit known before anything is allocated: at most `limit` + 1 bytes are read, so an
// endless input (/dev/zero, a link to it) is refused after that much. Files a scene names must be
// regular files; the scene file itself may also come from a pipe (`<(...)`) or a terminal.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumo3d::tools {

enum class InputSource : std::uint8_t {
    regular_file,  // only a regular file (a symbolic link to one is fine); never opens anything else
    any_stream,    // a regular file, a pipe, a FIFO or a character device; not a folder
};

struct InputKind {
    const char* name;  // "scene file", "texture": as messages name it, after "the"
    std::size_t limit;
    InputSource source;
};

// The message says what went wrong without the file's name, for the caller to put before it:
// "cannot read the texture: it is a character device, not a file".
class InputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole file, at most kind.limit bytes. Throws InputFileError.
std::string read_input_file(const std::filesystem::path& file, const InputKind& kind);

// "16777216 bytes (16 MB)": a limit as messages give it.
std::string byte_limit_text(std::size_t bytes);

}  // namespace lumo3d::tools
