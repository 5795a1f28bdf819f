// Fuzzes the script language end to end: any text is parsed and, when it parses, run on a fresh
// machine. Whatever the script writes, reads, fills, calls or interrupts, the run must end with
// an exit status: no crash, no access outside the machine, no host exception left over. The
// commands that would read or write files of the host end the run instead.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

#include "tools/script/runner.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::ostringstream out;
    std::ostringstream errors;
    lumo3d::tools::script::run_script_text("fuzz.l3d", text, lumo3d::pc98::ColorMode::never, out, errors,
                                           lumo3d::tools::script::HostFiles::denied);
    return 0;
}
