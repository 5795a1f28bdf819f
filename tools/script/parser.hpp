#pragma once
// Reading a script: one command a line, "#" starts a comment that runs to the end of the
// line, blank lines are ignored. The whole text is parsed before anything runs, and every line
// that does not parse is reported with its number.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/script/run_context.hpp"

namespace lumo3d::tools::script {

struct ScriptLine {
    std::size_t number = 0;  // from 1
    Action action;
};

struct Script {
    std::vector<ScriptLine> lines;
};

struct ParseProblem {
    std::size_t line = 0;
    std::string reason;
    bool operator==(const ParseProblem&) const = default;
};

struct ParsedScript {
    Script script;
    std::vector<ParseProblem> problems;  // empty when the whole script parsed
};

// The words of one line, comment removed, and the text after the first word as written.
struct LineWords {
    std::vector<std::string_view> words;
    std::string_view after_first;
};
LineWords split_line(std::string_view line);

ParsedScript parse_script(std::string_view text);

}  // namespace lumo3d::tools::script
