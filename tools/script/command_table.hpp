#pragma once
// The commands of the script language, one row each: the name, the synopsis of its arguments,
// a help line, and the function that parses the arguments into an Action. The parser, the
// argument count check and `lumo3d run --help` all read this one table, so a new command is
// one row plus its parse and run functions.
//
// A synopsis is a list of argument names separated by blanks. A name ending in "..." stands
// for one or more words; a name in brackets, "[ADDR]", is optional, and "[REG=V...]" stands
// for any number of words. The argument count the parser accepts is read from it.

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "tools/script/run_context.hpp"

namespace lumo3d::tools::script {

// The words after the command name, and the same text as written (for `dos`, whose line goes
// to the DOS prompt as it stands), comment and surrounding blanks removed.
struct Arguments {
    std::span<const std::string_view> words;
    std::string_view text;
};

struct Arity {
    static constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();
    std::size_t minimum = 0;
    std::size_t maximum = 0;
    constexpr bool accepts(std::size_t count) const { return count >= minimum && count <= maximum; }
    constexpr bool operator==(const Arity&) const = default;
};

struct MalformedSynopsis {};

// The argument count a synopsis describes. A malformed synopsis throws, which in a constant
// expression stops the build.
constexpr Arity arity_of(std::string_view synopsis) {
    Arity arity;
    std::size_t i = 0;
    while (i < synopsis.size()) {
        if (synopsis[i] == ' ') {
            ++i;
            continue;
        }
        const bool optional = synopsis[i] == '[';
        std::size_t end = synopsis.find(optional ? ']' : ' ', i);
        if (end == std::string_view::npos) {
            if (optional) {
                throw MalformedSynopsis{};
            }
            end = synopsis.size();
        } else if (optional) {
            ++end;
        }
        const std::string_view item = synopsis.substr(i, end - i);
        if (!optional) {
            ++arity.minimum;
        }
        if (item.ends_with("...") || item.ends_with("...]")) {
            arity.maximum = Arity::unbounded;
        } else if (arity.maximum != Arity::unbounded) {
            ++arity.maximum;
        }
        i = end;
    }
    return arity;
}

struct CommandRow {
    std::string_view name;
    std::string_view synopsis;
    std::string_view help;
    Arity arity;
    // Throws ParseError with the reason when an argument does not parse.
    Action (*parse)(const Arguments& arguments);
};

// The parse function of a row: `parse` turns the arguments into a command object of type
// Command, and the Action runs it with `run`.
template <typename Command, Command (*parse)(const Arguments&), void (*run)(RunContext&, const Command&)>
Action parse_and_bind(const Arguments& arguments) {
    return [command = parse(arguments)](RunContext& context) { run(context, command); };
}

template <typename Command, Command (*parse)(const Arguments&), void (*run)(RunContext&, const Command&)>
constexpr CommandRow command_row(std::string_view name, std::string_view synopsis, std::string_view help) {
    return CommandRow{name, synopsis, help, arity_of(synopsis), &parse_and_bind<Command, parse, run>};
}

std::span<const CommandRow> command_table();
const CommandRow* find_command(std::string_view name);

}  // namespace lumo3d::tools::script
