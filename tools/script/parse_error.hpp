#pragma once
// What a word or a line of a script that does not parse throws: the reason, in words for the
// script's author. The parser adds the file and the line.

#include <stdexcept>
#include <string>

#include "tools/printable_text.hpp"

namespace lumo3d::tools::script {

class ParseError : public std::runtime_error {
public:
    // The reason quotes script words as they are; control bytes in them are shown escaped.
    explicit ParseError(const std::string& reason) : std::runtime_error(printable(reason)) {}
};

}  // namespace lumo3d::tools::script
