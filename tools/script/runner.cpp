#include "tools/script/runner.hpp"

#include <optional>
#include <string>

#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "tools/fault_text.hpp"
#include "tools/fresh_machine.hpp"
#include "tools/printable_text.hpp"
#include "tools/script/run_error.hpp"

namespace lumo3d::tools::script {

namespace {

std::string describe(const pc98::ExitStatus& status) {
    const std::string code = "exit code " + std::to_string(status.code);
    switch (status.how) {
        case pc98::Termination::divide_error:
            return "divide overflow: DOS ended the script (" + code + ")";
        case pc98::Termination::resident:
            return "the script ended staying resident (" + code + ")";
        case pc98::Termination::normal:
            break;
    }
    return "DOS ended the script with a program exit (" + code + ")";
}

}  // namespace

int run_script(pc98::Machine& machine, const Script& script, ScriptOutput& output, std::ostream& errors,
               std::string_view file_name, HostFiles host_files, const std::filesystem::path& folder,
               ServiceProfile* profile) {
    RunContext context{.machine = machine,
                       .output = output,
                       .errors = errors,
                       .file_name = file_name,
                       .host_files = host_files,
                       .folder = folder,
                       .profile = profile};
    enum class Progress { not_started, running, completed };
    Progress progress = Progress::not_started;
    std::optional<std::string> ended_early;

    machine.console().set_listener([&output](std::span<const std::uint8_t> bytes) { output.console(bytes); });
    try {
        const pc98::ExitStatus status = machine.dos().run_host_program("SCRIPT", [&] {
            progress = Progress::running;
            for (const ScriptLine& line : script.lines) {
                context.line = line.number;
                // A fault ends the body here rather than unwinding through DOS, so the script's
                // program is ended and released as any program is.
                try {
                    line.action(context);
                } catch (const pc98::MachineFault& fault) {
                    ended_early = std::string("machine fault: ") + fault_text(fault);
                    return;
                } catch (const RunError& error) {
                    ended_early = error.what();
                    return;
                }
            }
            progress = Progress::completed;
        });
        if (progress == Progress::not_started) {
            ended_early = "DOS could not start the script (exit code " + std::to_string(status.code) + ")";
        } else if (progress == Progress::running && !ended_early) {
            ended_early = describe(status);
        }
    } catch (const pc98::ProgramExit& exit) {
        ended_early = describe(exit.status);
    } catch (const pc98::MachineFault& fault) {
        ended_early = std::string("machine fault: ") + fault_text(fault);
    }
    machine.set_trace_listener(nullptr);
    machine.console().set_listener(nullptr);
    output.finish();

    if (ended_early) {
        errors << printable(file_name);
        if (context.line != 0) {
            errors << ':' << context.line;
        }
        errors << ": " << printable(*ended_early) << std::endl;
        return exit_failure;
    }
    return context.failures == 0 ? exit_success : exit_failure;
}

int run_script_text(std::string_view file_name, std::string_view text, pc98::ColorMode color, std::ostream& out,
                    std::ostream& errors, HostFiles host_files, const MachineOptions& machine_options,
                    const std::filesystem::path& folder, bool profile) {
    const ParsedScript parsed = parse_script(text);
    if (!parsed.problems.empty()) {
        for (const ParseProblem& problem : parsed.problems) {
            errors << printable(file_name) << ':' << problem.line << ": " << problem.reason << '\n';
        }
        errors.flush();
        return exit_unparsable;
    }
    // A script's machine: its client area 2000h to 7FFFh, DOS below and above it.
    MachineOptions script_machine = machine_options;
    script_machine.dos_memory = pc98::memory_map::DosMemory::around_client_area;
    const auto machine = make_fresh_machine(script_machine);
    ScriptOutput output(out, color);
    if (!profile) {
        return run_script(*machine, parsed.script, output, errors, file_name, host_files, folder);
    }
    ServiceProfile service_profile(*machine);
    const int status =
        run_script(*machine, parsed.script, output, errors, file_name, host_files, folder, &service_profile);
    service_profile.print(errors);
    errors.flush();
    return status;
}

}  // namespace lumo3d::tools::script
