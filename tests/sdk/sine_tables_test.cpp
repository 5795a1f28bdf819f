// The kit's sine_tables.c writes the tables the service is tested with: sines.h as the build
// wrote it for TRIANGLE.COM holds client::standard_sine_table() and standard_cosine_table(),
// entry by entry.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "client/trig_tables.hpp"
#include "generated/sdk_paths.hpp"

namespace lumo3d::testing {
namespace {

// The numbers between "NAME[360] = {" and "};".
std::vector<int> table_in(const std::string& text, const std::string& name) {
    std::string pattern = "const lumo3d_s16 ";
    pattern += name;
    pattern += "\\[360\\] = \\{([^}]*)\\};";
    const std::regex table(pattern);
    std::smatch match;
    if (!std::regex_search(text, match, table)) {
        return {};
    }
    std::vector<int> numbers;
    const std::string body = match[1].str();
    const std::regex number("-?[0-9]+");
    for (auto at = std::sregex_iterator(body.begin(), body.end(), number); at != std::sregex_iterator(); ++at) {
        numbers.push_back(std::stoi(at->str()));
    }
    return numbers;
}

TEST(SineTables, TheKitWritesTheStandardTables) {
    std::ifstream in(std::filesystem::path(build_folder) / "examples" / "sines.h");
    ASSERT_TRUE(in) << "no sines.h in the build's examples";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const client::TrigTable sine = client::standard_sine_table(), cosine = client::standard_cosine_table();
    const std::vector<int> written_sine = table_in(text, "sine_table"), written_cosine = table_in(text, "cosine_table");
    ASSERT_EQ(written_sine.size(), 360u);
    ASSERT_EQ(written_cosine.size(), 360u);
    for (std::size_t a = 0; a < 360; ++a) {
        EXPECT_EQ(written_sine[a], sine[a]) << "sine of " << a;
        EXPECT_EQ(written_cosine[a], cosine[a]) << "cosine of " << a;
    }
    // Rounded to nearest: 1024 sin 30 is 512 exactly, 1024 sin 1 is 17.87.
    EXPECT_EQ(written_sine[30], 512);
    EXPECT_EQ(written_sine[1], 18);
    EXPECT_EQ(written_cosine[180], -1024);
}

}  // namespace
}  // namespace lumo3d::testing
