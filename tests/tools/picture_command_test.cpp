// The png command of the script language: what it parses and what a file it cannot write does.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tools/script/runner.hpp"

namespace lumo3d::tools::script {
namespace {

struct RunResult {
    int exit_code = 0;
    std::string out;
    std::string errors;
};

RunResult run_text(std::string_view text) {
    std::ostringstream out;
    std::ostringstream errors;
    const int code = run_script_text("test.l3d", text, pc98::ColorMode::never, out, errors);
    return RunResult{code, out.str(), errors.str()};
}

TEST(PictureCommand, NamesWhatItPictures) {
    const RunResult r = run_text("png screen picture.png\npng display\n");
    EXPECT_EQ(r.exit_code, exit_unparsable);
    EXPECT_EQ(r.errors,
              "test.l3d:1: expected what to picture (display), not 'screen'\n"
              "test.l3d:2: usage: png display FILE (1 argument given)\n");
}

TEST(PictureCommand, AFileThatCannotBeWrittenFailsTheLineAndTheScriptGoesOn) {
    const RunResult r = run_text("png display /nonexistent-directory/picture.png\nread 2000:0000 u8 1\n");
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_EQ(r.out.rfind("FAIL line 1: cannot write /nonexistent-directory/picture.png: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n2000:0000 u8 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.errors, "");
}

}  // namespace
}  // namespace lumo3d::tools::script
