#pragma once
// A look at a scene file's text before the TOML parser sees it, for the one thing the parser does
// not bound: how deep a file nests. A table name or key of 30,000 dotted parts ([t.t.t...],
// a.a.a... = 1) is 30,000 tables inside each other, which the parser and the tables' destructors
// walk by recursion until the stack runs out. Arrays and inline tables are bounded here too.
// The scan knows TOML's strings and comments only, so that dots inside them are not counted; it
// checks nothing else.

#include <string>
#include <string_view>

namespace lumo3d::tools::scene {

namespace toml_limit {
inline constexpr int dotted_parts = 32;   // parts of one key or table name: a.b.c is 3
inline constexpr int value_nesting = 32;  // arrays and inline tables inside each other
}  // namespace toml_limit

// Throws SceneError with the file, line and column of the part or bracket past the limit.
void check_toml_depth(std::string_view text, const std::string& file);

}  // namespace lumo3d::tools::scene
