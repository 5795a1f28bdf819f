#pragma once
// What a word or a line of a script that does not parse throws: the reason, in words for the
// script's author. The parser adds the file and the line.

#include <stdexcept>
#include <string>

namespace lumo3d::tools::script {

class ParseError : public std::runtime_error {
public:
    explicit ParseError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace lumo3d::tools::script
