#include "tools/script/memory_commands.hpp"

#include "tools/script/numbers.hpp"

namespace lumo3d::tools::script {

namespace {

pc98::FarPtr value_address(pc98::FarPtr start, ValueType type, std::size_t index) {
    return start + static_cast<std::uint32_t>(index * info(type).bytes);
}

std::string joined(const std::vector<std::uint32_t>& values, ValueType type) {
    std::string text;
    for (const std::uint32_t v : values) {
        text += text.empty() ? "" : " ";
        text += format_value(v, type);
    }
    return text;
}

std::string heading(const std::string& address_text, ValueType type) {
    return address_text + " " + std::string(info(type).name);
}

}  // namespace

MemoryValues parse_memory_values(const Arguments& arguments) {
    MemoryValues command;
    command.address_text = std::string(arguments.words[0]);
    command.at = parse_address(arguments.words[0]);
    command.type = parse_type(arguments.words[1]);
    for (const std::string_view word : arguments.words.subspan(2)) {
        command.values.push_back(parse_value(word, command.type));
    }
    return command;
}

void run_write(RunContext& context, const MemoryValues& command) {
    for (std::size_t i = 0; i < command.values.size(); ++i) {
        write_value(context.machine.memory(), value_address(command.at, command.type, i), command.type,
                    command.values[i]);
    }
}

void run_expect(RunContext& context, const MemoryValues& command) {
    std::vector<std::uint32_t> found;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < command.values.size(); ++i) {
        found.push_back(read_value(context.machine.memory(), value_address(command.at, command.type, i), command.type));
        if (found.back() != command.values[i]) {
            differing.push_back(i);
        }
    }
    if (differing.empty()) {
        return;
    }
    ++context.failures;
    std::string indexes;
    for (const std::size_t i : differing) {
        indexes += indexes.empty() ? "" : ", ";
        indexes += std::to_string(i);
    }
    context.output.line(
        "FAIL line " + std::to_string(context.line) + ": " + heading(command.address_text, command.type) +
        " expected " + joined(command.values, command.type) + ", found " + joined(found, command.type) + " (" +
        (differing.size() == 1 ? "index " : "indexes ") + indexes + (differing.size() == 1 ? " differs)" : " differ)"));
}

ReadCommand parse_read(const Arguments& arguments) {
    ReadCommand command;
    command.address_text = std::string(arguments.words[0]);
    command.at = parse_address(arguments.words[0]);
    command.type = parse_type(arguments.words[1]);
    command.count = parse_count(arguments.words[2], 1, max_count, "count");
    return command;
}

void run_read(RunContext& context, const ReadCommand& command) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t i = 0; i < command.count; ++i) {
        values.push_back(
            read_value(context.machine.memory(), value_address(command.at, command.type, i), command.type));
    }
    context.output.line(heading(command.address_text, command.type) + " " + joined(values, command.type));
}

FillCommand parse_fill(const Arguments& arguments) {
    return FillCommand{parse_address(arguments.words[0]), parse_count(arguments.words[1], 0, max_count, "count"),
                       parse_byte(arguments.words[2])};
}

void run_fill(RunContext& context, const FillCommand& command) {
    context.machine.memory().fill(command.at, command.count, command.byte);
}

}  // namespace lumo3d::tools::script
