#pragma once
// Output files written whole or not at all: the bytes go to a hidden temporary file beside the
// target (so the rename stays on one file system), which commit() renames into place. Until then
// the target is untouched, and a temporary file that was never committed is removed again: when
// its AtomicOutput goes, and when a signal ends the program while it lives (every signal that
// ends a program and can be caught, but SIGABRT, which the x86 processor catches for its
// emulator: its handler removes the temporaries, then the signal ends the program as it would
// have). A temporary's name holds the process's number (.NAME.lumo3d-PID-XXXXXX), so that what
// a killed process leaves (SIGKILL, a crash) is removed by the next one that writes beside it.

#include <filesystem>
#include <list>
#include <string>
#include <vector>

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
    std::list<std::string>::iterator m_registered;  // in the list the signal handler removes
    bool m_done = false;
};

// Renames every output into place with the signals held, so that a signal meanwhile leaves either
// all of them or none (once the first rename is made, the rest follow before the signal comes).
void commit_all(std::vector<AtomicOutput>& outputs);

// The folder a target goes into must exist; throws std::runtime_error naming it otherwise.
void check_output_folder(const std::filesystem::path& target);

// Whether `name` is one of the temporaries' names, and the process that made it (for tests).
bool is_temporary_name(const std::string& name, long* process = nullptr);

}  // namespace lumo3d::tools
