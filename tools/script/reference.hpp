#pragma once
// The short reference of the script language that `lumo3d run --help` shows: the lexical
// rules, the types, and one line per command of the command table.

#include <string>

namespace lumo3d::tools::script {

std::string language_reference();

}  // namespace lumo3d::tools::script
