// The script commands that reach the host's files and the machine's expanded memory: load,
// save, ems alloc and ems write.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/tools/script_runs.hpp"
#include "tools/script/runner.hpp"

namespace lumo3d::tools::script {
namespace {

class ScriptFiles : public ::testing::Test {
protected:
    ScriptFiles() : directory(std::filesystem::path(::testing::TempDir()) / ("lumo3d_script_files_" + unique())) {
        std::filesystem::create_directories(directory);
    }
    ~ScriptFiles() override { std::filesystem::remove_all(directory); }

    static std::string unique() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->name());
    }
    std::string path(const std::string& name) const { return (directory / name).string(); }
    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path directory;
};

TEST_F(ScriptFiles, SaveAndLoadMoveRawBytesBothWays) {
    const RunResult r = run_text(
        "write 2000:FFFE u8 1 2 3 4\n"
        "save 2000:FFFE 4 " +
        path("four.bin") +
        "\n"
        "fill 2000:0000 65536 0\n"
        "load 2100:0010 " +
        path("four.bin") +
        "\n"
        "expect 2100:0010 u8 1 2 3 4\n"
        "save 2000:0000 0 " +
        path("empty.bin") + "\n");
    EXPECT_EQ(r.exit_code, exit_success) << r.out << r.errors;
    EXPECT_EQ(read_file("four.bin"), std::string("\x01\x02\x03\x04", 4));  // across the segment's end
    EXPECT_TRUE(std::filesystem::exists(path("empty.bin")));
    EXPECT_EQ(read_file("empty.bin"), "");
}

TEST_F(ScriptFiles, AFileThatCannotBeUsedEndsTheScriptWithTheReason) {
    write_file("big.bin", std::string(65537, 'x'));
    struct Case {
        std::string script, error, out = "";
    };
    const Case cases[] = {
        {"load 2000:0000 " + path("missing.bin") + "\nread 2000:0000 u8 1\n",
         "test.l3d:1: cannot read " + path("missing.bin") + ": No such file or directory\n"},
        {"load 2000:0000 " + path("big.bin") + "\n",
         "test.l3d:1: " + path("big.bin") + " holds more than the 65536 bytes of a segment\n"},
        // An endless file: no more than one byte past the limit is read.
        {"load 2000:0000 /dev/zero\n", "test.l3d:1: /dev/zero holds more than the 65536 bytes of a segment\n"},
        {"ems alloc 1\nems write 1 0 /dev/zero\n",
         "test.l3d:2: /dev/zero holds more than the 4194304 bytes of expanded memory\n", "ems handle 1\n"},
        {"save 2000:0000 1 " + path("no/such/folder.bin") + "\n",
         "test.l3d:1: cannot write " + path("no/such/folder.bin") + ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_text(c.script);
        EXPECT_EQ(r.exit_code, exit_failure) << c.script;
        EXPECT_EQ(r.out, c.out) << c.script;
        EXPECT_EQ(r.errors, c.error);
    }
}

TEST_F(ScriptFiles, ARunWithoutHostFilesTouchesNone) {
    const RunResult r =
        run_text("write 2000:0000 u8 1\nsave 2000:0000 1 " + path("kept_out.bin") + "\n", HostFiles::denied);
    EXPECT_EQ(r.exit_code, exit_failure);
    EXPECT_FALSE(std::filesystem::exists(path("kept_out.bin")));
    EXPECT_EQ(r.errors, "test.l3d:2: this run may not use the host's files (" + path("kept_out.bin") + ")\n");
}

TEST_F(ScriptFiles, EmsAllocPrintsHandlesFromOneAndEmsWriteFillsLogicalPages) {
    std::string texture(0x4000 + 2, '\0');
    texture[0] = 0x11;
    texture[0x4000] = 0x22;
    texture[0x4001] = 0x33;
    write_file("texture.bin", texture);
    const RunResult r = run_text(
        "ems alloc 4\n"
        "ems alloc 1\n"
        "ems write 1 2 " +
        path("texture.bin") +
        "\n"
        "read C000:0000 u8 1\n"  // nothing mapped: open bus
        "int 67h ax=4400h bx=2 dx=1\n"
        "int 67h ax=4401h bx=3 dx=1\n"
        "expect C000:0000 u8 11h\n"
        "expect C000:4000 u8 22h 33h 0\n");
    EXPECT_EQ(r.exit_code, exit_success) << r.errors;
    EXPECT_EQ(r.out.substr(0, r.out.find("ax=")),
              "ems handle 1\n"
              "ems handle 2\n"
              "C000:0000 u8 255\n");
}

TEST_F(ScriptFiles, RequestsTheManagerRefusesEndTheScriptWithItsStatus) {
    write_file("two_pages.bin", std::string(0x4001, 'x'));
    struct Case {
        std::string script, error;
    };
    const Case cases[] = {
        {"ems alloc 0\n", "test.l3d:1: ems alloc: the expanded-memory manager returned status 089h\n"},
        {"ems alloc 300\n", "test.l3d:1: ems alloc: the expanded-memory manager returned status 087h\n"},
        {"ems alloc 1\nems write 1 0 " + path("two_pages.bin") + "\n",
         "test.l3d:2: ems write: the expanded-memory manager returned status 08Ah\n"},
        {"ems write 5 0 " + path("two_pages.bin") + "\n",
         "test.l3d:1: ems write: the expanded-memory manager returned status 083h\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_text(c.script).errors, c.error) << c.script;
    }
}

TEST(ScriptEms, BadUsesDoNotParse) {
    struct Case {
        std::string_view script, error;
    };
    const Case cases[] = {
        {"ems free 1\n", "test.l3d:1: ems takes alloc or write, not 'free'\n"},
        {"ems alloc\n", "test.l3d:1: usage: ems alloc|write ARG... (1 argument given)\n"},
        {"ems alloc 1 2\n", "test.l3d:1: usage: ems alloc PAGES\n"},
        {"ems write 1 2\n", "test.l3d:1: usage: ems write HANDLE PAGE FILE\n"},
        {"ems alloc 65536\n", "test.l3d:1: page count '65536' is out of range (0..65535)\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_text(c.script);
        EXPECT_EQ(r.exit_code, exit_unparsable) << c.script;
        EXPECT_EQ(r.errors, c.error);
    }
}

}  // namespace
}  // namespace lumo3d::tools::script
