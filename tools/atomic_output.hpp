#pragma once
// Output files written whole or not at all: the bytes go to a temporary file beside the target
// (so the rename stays on one file system), which commit() renames into place. Until then the
// target is untouched, and a temporary file that was never committed is removed again.

#include <filesystem>
#include <string>

namespace lumo3d::tools {

class AtomicOutput {
public:
    // Throws std::runtime_error when the target's folder does not exist or cannot be written.
    explicit AtomicOutput(const std::filesystem::path& target);
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    AtomicOutput(AtomicOutput&& other) noexcept;
    AtomicOutput& operator=(AtomicOutput&&) = delete;

    // Where to write the bytes.
    const std::filesystem::path& temporary() const { return m_temporary; }
    const std::filesystem::path& target() const { return m_target; }
    // Throws std::runtime_error when the rename fails.
    void commit();

private:
    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    bool m_done = false;
};

// The folder a target goes into must exist; throws std::runtime_error naming it otherwise.
void check_output_folder(const std::filesystem::path& target);

}  // namespace lumo3d::tools
