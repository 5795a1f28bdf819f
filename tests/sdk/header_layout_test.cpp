// sdk/lumo3d.h, sdk/lumo3d.inc and docs/records.md held against the service's own record
// layouts and function table, so that none of them can drift from the service.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "generated/sdk_paths.hpp"
#include "resident/service_table.hpp"
#include "sdk/lumo3d.h"
#include "tests/sdk/record_table.hpp"

namespace lumo3d::testing {
namespace {

using Values = std::map<std::string, std::size_t>;  // "Model.radius", "Model_size", "LUMO3D_..."

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Values reference_values() {
    Values values;
    for (const FieldRow& row : sdk_fields()) {
        values[row.record + "." + row.field] = row.reference;
    }
    for (const SizeRow& row : sdk_sizes()) {
        values[row.record + "_size"] = row.reference;
    }
    return values;
}

TEST(SdkHeader, EveryFieldLiesWhereTheServiceHasIt) {
    for (const FieldRow& row : sdk_fields()) {
        EXPECT_EQ(row.header, row.reference) << row.record << "." << row.field;
    }
    for (const SizeRow& row : sdk_sizes()) {
        EXPECT_EQ(row.header, row.reference) << "sizeof " << row.record;
    }
}

TEST(SdkHeader, NamesEveryFunctionTheServiceHasAndNoOther) {
    std::set<unsigned> named;
    for (const FunctionRow& row : sdk_functions()) {
        EXPECT_TRUE(named.insert(row.number).second) << row.name << " repeats " << row.number;
        EXPECT_EQ(row.number, function_number(row.service)) << row.name;
    }
    for (unsigned n = 0; n <= last_service_function; ++n) {
        EXPECT_EQ(named.contains(n), service_table.entries[n] != nullptr) << "function " << n;
    }
}

// The include assembled with a table of every record field, size and function number after
// it; the binary holds their values as nasm computed them.
TEST(SdkAssemblerInclude, GivesEveryFieldSizeAndFunctionTheSameValue) {
    const std::filesystem::path folder = std::filesystem::path(build_folder) / "sdk_include_check";
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    std::ofstream source(folder / "values.asm");
    source << "%include \"lumo3d.inc\"\n";
    Values expected = reference_values();
    for (const FunctionRow& row : sdk_functions()) {
        expected[row.name] = row.number;
    }
    for (const auto& [name, value] : expected) {
        source << "dd " << name << "\n";
        names.push_back(name);
    }
    source.close();
    const std::string command = std::string(nasm_program) + " -f bin -w+all -w+error -I " + source_folder +
                                "/sdk/ -o " + (folder / "values.bin").string() + " " + (folder / "values.asm").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string bytes = read_text(folder / "values.bin");
    ASSERT_EQ(bytes.size(), 4 * names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint32_t value = 0;
        for (int b = 3; b >= 0; --b) {
            value = (value << 8) | static_cast<std::uint8_t>(bytes[4 * i + static_cast<std::size_t>(b)]);
        }
        EXPECT_EQ(value, expected[names[i]]) << names[i];
    }
}

TEST(SdkAssemblerInclude, HasNoFieldOrRecordTheHeaderLacks) {
    const std::string text = read_text(std::filesystem::path(source_folder) / "sdk/lumo3d.inc");
    const Values expected = reference_values();
    std::set<std::string> seen;
    std::string record;
    std::istringstream lines(text);
    const std::regex struc(R"(^struc (\w+))"), field(R"(^\s+\.(\w+):)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, struc)) {
            record = m[1];
            EXPECT_TRUE(expected.contains(record + "_size")) << "struc " << record;
        } else if (std::regex_search(line, m, field)) {
            const std::string name = record + "." + m[1].str();
            EXPECT_TRUE(expected.contains(name)) << name;
            seen.insert(name);
        }
    }
    for (const FieldRow& row : sdk_fields()) {
        EXPECT_TRUE(seen.contains(row.record + "." + row.field)) << row.record << "." << row.field << " missing";
    }
}

// docs/records.md: a heading "### Record (N bytes)" per record, then a table whose rows begin
// "| offset | `field` |"; under the heading "## Parameter blocks", before the first record,
// the table of functions, whose rows begin "| number | `LUMO3D_NAME` |".
TEST(SdkRecordsDocument, DescribesEveryFieldAtItsOffsetAndEveryFunctionWithItsNumber) {
    const std::string text = read_text(std::filesystem::path(source_folder) / "docs/records.md");
    ASSERT_FALSE(text.empty());
    Values expected = reference_values();
    for (const FunctionRow& row : sdk_functions()) {
        expected[row.name] = row.number;
    }
    Values documented;
    std::string record;
    std::istringstream lines(text);
    const std::regex section(R"(^## )"), heading(R"(^#{2,3} `?(\w+)`? \((\d+) bytes?)"),
        row(R"(^\| (\d+) \| `(\w+)` \|)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, heading)) {
            record = m[1];
            documented[record + "_size"] = std::stoul(m[2]);
        } else if (std::regex_search(line, m, section)) {
            record.clear();
        } else if (std::regex_search(line, m, row)) {
            documented[record.empty() ? m[2].str() : record + "." + m[2].str()] = std::stoul(m[1]);
        }
    }
    for (const auto& [name, value] : expected) {
        const auto found = documented.find(name);
        if (found == documented.end()) {
            ADD_FAILURE() << name << " is not in docs/records.md";
        } else {
            EXPECT_EQ(found->second, value) << name;
        }
    }
    for (const auto& [name, value] : documented) {
        EXPECT_TRUE(expected.contains(name)) << name << " is in docs/records.md but not in the header";
    }
}

}  // namespace
}  // namespace lumo3d::testing
