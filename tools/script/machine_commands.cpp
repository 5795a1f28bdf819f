#include "tools/script/machine_commands.hpp"

#include "pc98/dos/dos.hpp"
#include "pc98/trace.hpp"
#include "resident/host/resident_program.hpp"
#include "tools/script/numbers.hpp"
#include "tools/script/parse_error.hpp"
#include "tools/script/register_names.hpp"

namespace lumo3d::tools::script {

namespace {

// The exit code the line shows for a command DOS does not know, after DOS's own message.
constexpr std::uint8_t unknown_command_exit_code = 1;

std::string register_names() {
    std::string names;
    for (const RegisterName& r : script_registers()) {
        names += names.empty() ? "" : " ";
        names += r.name;
    }
    return names;
}

}  // namespace

DosCommand parse_dos(const Arguments& arguments) {
    return DosCommand{std::string(arguments.text)};
}

void run_dos(RunContext& context, const DosCommand& command) {
    const std::optional<pc98::ExitStatus> status = context.machine.dos().run_command(command.line);
    const unsigned code = status ? status->code : unknown_command_exit_code;
    context.output.line("exit " + std::to_string(code));
}

KeyCommand parse_key(const Arguments& arguments) {
    auto keys = pc98::keys_for_text(arguments.text);
    if (auto* error = std::get_if<std::string>(&keys)) {
        throw ParseError(*error);
    }
    return KeyCommand{std::move(std::get<std::vector<pc98::Key>>(keys))};
}

void run_key(RunContext& context, const KeyCommand& command) {
    context.machine.keyboard().type(command.keys);
}

CallCommand parse_call(const Arguments& arguments) {
    CallCommand command;
    command.function = parse_word(arguments.words[0]);
    if (arguments.words.size() > 1) {
        command.block = parse_address(arguments.words[1]);
    }
    return command;
}

void run_call(RunContext& context, const CallCommand& command) {
    // A call with nothing resident still raises the interrupt (whatever the vector holds runs),
    // but almost always means a missing "dos LUMO3D" line.
    if (!find_resident_data(context.machine)) {
        context.warn("nothing is resident on interrupt 7Ah: call " + std::to_string(command.function) +
                     " reaches no service (install it first with: dos LUMO3D)");
    }
    pc98::Registers& r = context.machine.cpu();
    r.ax = command.function;
    r.bx = command.block.segment;
    r.cx = command.block.offset;
    if (context.profile != nullptr) {
        context.profile->measure(context.line, command.function,
                                 [&context] { context.machine.interrupt(service_interrupt); });
        return;
    }
    context.machine.interrupt(service_interrupt);
}

InterruptCommand parse_interrupt(const Arguments& arguments) {
    InterruptCommand command;
    command.vector = static_cast<std::uint8_t>(parse_count(arguments.words[0], 0, 0xFF, "interrupt number"));
    for (const std::string_view word : arguments.words.subspan(1)) {
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos) {
            throw ParseError("expected REG=V, not '" + std::string(word) + "'");
        }
        const std::string_view name = word.substr(0, equals);
        const std::optional<std::size_t> slot = register_index(name);
        if (!slot) {
            throw ParseError("unknown register '" + std::string(name) + "' (registers: " + register_names() + ")");
        }
        if (command.registers[*slot]) {
            throw ParseError("register " + std::string(name) + " is given twice");
        }
        command.registers[*slot] = parse_word(word.substr(equals + 1));
    }
    return command;
}

void run_interrupt(RunContext& context, const InterruptCommand& command) {
    pc98::Registers& r = context.machine.cpu();
    for (std::size_t slot = 0; slot < command.registers.size(); ++slot) {
        if (command.registers[slot]) {
            r.*script_registers()[slot].field = *command.registers[slot];
        }
    }
    context.machine.interrupt(command.vector);
    context.output.line(format_registers(context.machine.cpu()));
}

TraceCommand parse_trace(const Arguments& arguments) {
    if (arguments.words[0] == "on") {
        return TraceCommand{TraceSwitch::on};
    }
    if (arguments.words[0] == "off") {
        return TraceCommand{TraceSwitch::off};
    }
    throw ParseError("trace takes on or off, not '" + std::string(arguments.words[0]) + "'");
}

void run_trace(RunContext& context, const TraceCommand& command) {
    if (command.state == TraceSwitch::off) {
        context.machine.set_trace_listener(nullptr);
        return;
    }
    context.machine.set_trace_listener(
        [&output = context.output](const pc98::TraceEvent& event) { output.line(pc98::format_trace_event(event)); });
}

}  // namespace lumo3d::tools::script
