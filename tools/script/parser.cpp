#include "tools/script/parser.hpp"

#include <algorithm>
#include <span>

#include "tools/script/command_table.hpp"
#include "tools/script/parse_error.hpp"

namespace lumo3d::tools::script {

namespace {

constexpr std::string_view blanks = " \t\r\v\f";

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string command_names() {
    std::string names;
    for (const CommandRow& row : command_table()) {
        names += names.empty() ? "" : " ";
        names += row.name;
    }
    return names;
}

Action parse_line(const LineWords& line) {
    const std::string_view name = line.words.front();
    const CommandRow* row = find_command(name);
    if (!row) {
        throw ParseError("unknown command '" + std::string(name) + "' (commands: " + command_names() + ")");
    }
    const std::span<const std::string_view> arguments = std::span(line.words).subspan(1);
    if (!row->arity.accepts(arguments.size())) {
        throw ParseError("usage: " + std::string(row->name) + " " + std::string(row->synopsis) + " (" +
                         std::to_string(arguments.size()) + (arguments.size() == 1 ? " argument" : " arguments") +
                         " given)");
    }
    return row->parse(Arguments{arguments, line.after_first});
}

}  // namespace

LineWords split_line(std::string_view line) {
    line = trimmed(line.substr(0, line.find('#')));
    LineWords result;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t start = line.find_first_not_of(blanks, i);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(blanks, start), line.size());
        result.words.push_back(line.substr(start, end - start));
        if (result.words.size() == 1) {
            result.after_first = trimmed(line.substr(end));
        }
        i = end;
    }
    return result;
}

ParsedScript parse_script(std::string_view text) {
    ParsedScript parsed;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++number;
        const LineWords line = split_line(text.substr(start, end - start));
        start = end + 1;
        if (line.words.empty()) {
            continue;
        }
        try {
            parsed.script.lines.push_back(ScriptLine{number, parse_line(line)});
        } catch (const ParseError& error) {
            parsed.problems.push_back(ParseProblem{number, error.what()});
        }
    }
    if (!parsed.problems.empty()) {
        parsed.script.lines.clear();
    }
    return parsed;
}

}  // namespace lumo3d::tools::script
