#pragma once
// Running a parsed script on a machine, as a client program of its own: the whole run is one
// host program "SCRIPT" of the machine's DOS, so the script has a PSP and a stack, and a
// program exit raised inside a command (DOS's divide-overflow handler, int 21h function 4Ch)
// ends the script. So does a machine fault, and a command that cannot do its work on the
// host's side (a file it cannot read). Either is reported on the error stream as
// "FILE:LINE: what happened", after the output produced before it. Warnings (a call with
// nothing resident on interrupt 7Ah) go to the error stream too, and the script goes on.
// Relative file names of the script are taken from `folder` (empty: the current directory).

#include <filesystem>
#include <ostream>
#include <string_view>

#include "pc98/console_renderer.hpp"
#include "pc98/machine.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/script/parser.hpp"
#include "tools/script/script_output.hpp"
#include "tools/script/service_profile.hpp"

namespace lumo3d::tools::script {

inline constexpr int exit_success = 0;
inline constexpr int exit_failure = 1;     // an expect failed, or the script was ended early
inline constexpr int exit_unparsable = 2;  // the script does not parse, or cannot be read

// Runs `script` on `machine`, writing to `output`. Returns exit_success when every expect held,
// exit_failure when one did not or the script was ended early.
// With `profile`, each `call` is counted there.
int run_script(pc98::Machine& machine, const Script& script, ScriptOutput& output, std::ostream& errors,
               std::string_view file_name, HostFiles host_files = HostFiles::allowed,
               const std::filesystem::path& folder = {}, ServiceProfile* profile = nullptr);

// Parses `text` and, when it parses, runs it on a fresh machine made with `machine`. A script
// that does not parse is reported line by line ("FILE:LINE: reason") and returns
// exit_unparsable before anything runs. With `profile` (the machine must have the x86
// processor), the table of the service calls goes to `errors` once the script has ended.
int run_script_text(std::string_view file_name, std::string_view text, pc98::ColorMode color, std::ostream& out,
                    std::ostream& errors, HostFiles host_files = HostFiles::allowed, const MachineOptions& machine = {},
                    const std::filesystem::path& folder = {}, bool profile = false);

}  // namespace lumo3d::tools::script
