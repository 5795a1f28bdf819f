#include "pc98/dos/dos_files.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"
#include "tests/pc98/dos_call.hpp"

namespace lumo3d::pc98 {
namespace {

namespace fs = std::filesystem;

constexpr FarPtr name_at = FarPtr::at(0x2000, 0x0000);
constexpr FarPtr buffer_at = FarPtr::at(0x2100, 0x0000);

std::string read_host(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_host(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// A drive folder with a file at its root, one in a sub-folder, one in lower case, and links and
// files outside it that no DOS name may reach.
class DosFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_top = fs::temp_directory_path() / ("lumo3d-dos-files-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_top);
        drive = m_top / "drive";
        fs::create_directories(drive / "SUB");
        write_host(m_top / "SECRET.TXT", "secret");
        write_host(drive / "ROOT.TXT", "root file");
        write_host(drive / "SUB" / "IN.TXT", "in sub");
        write_host(drive / "lower.txt", "lower case");
        fs::create_symlink(m_top / "SECRET.TXT", drive / "LINK.TXT");
        fs::create_symlink(m_top, drive / "LDIR");
        fs::create_symlink(m_top / "NEW.TXT", drive / "DANGLE.TXT");
        m.dos().set_drive(drive);
    }
    void TearDown() override { fs::remove_all(m_top); }

    Registers dos(std::uint16_t ax, Registers r = {}) { return call_dos(m, ax, r); }
    Registers open_name(const std::string& name, std::uint8_t function, std::uint8_t mode = 0) {
        m.memory().write_block(name_at,
                               std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
        Registers r;
        r.ds = name_at.segment;
        r.dx = name_at.offset;
        return dos(static_cast<std::uint16_t>(function << 8 | mode), r);
    }
    Registers transfer(std::uint8_t function, std::uint16_t handle, std::uint16_t count) {
        Registers r;
        r.bx = handle;
        r.cx = count;
        r.ds = buffer_at.segment;
        r.dx = buffer_at.offset;
        return dos(static_cast<std::uint16_t>(function << 8), r);
    }
    std::string read_all(std::uint16_t handle) {
        const Registers got = transfer(dos_function::read_file, handle, 0x1000);
        EXPECT_FALSE(got.carry());
        std::string text(got.ax, '\0');
        m.memory().read_block(buffer_at, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
        return text;
    }

    fs::path m_top;
    fs::path drive;
    Machine m;
};

TEST_F(DosFilesTest, NoNameReachesAHostFileOutsideTheDrive) {
    struct Case {
        const char* name;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"..\\SECRET.TXT", dos_error::path_not_found},
        {"../SECRET.TXT", dos_error::path_not_found},
        {"\\..\\SECRET.TXT", dos_error::path_not_found},
        {"SUB\\..\\..\\SECRET.TXT", dos_error::path_not_found},
        {"A:..\\SECRET.TXT", dos_error::path_not_found},
        {"..\\DRIVE\\ROOT.TXT", dos_error::path_not_found},
        {"B:\\SECRET.TXT", dos_error::path_not_found},
        {"C:/etc/passwd", dos_error::path_not_found},
        {"/etc/passwd", dos_error::path_not_found},
        {"\\\\HOST\\SECRET.TXT", dos_error::path_not_found},
        {"SUB\\\\IN.TXT", dos_error::path_not_found},
        {"LINK.TXT", dos_error::file_not_found},
        {"LDIR\\SECRET.TXT", dos_error::path_not_found},
        {"DANGLE.TXT", dos_error::file_not_found},
        {"CON", dos_error::access_denied},
        {"nul.txt", dos_error::access_denied},
        {"SUB\\AUX", dos_error::access_denied},
        {"CLOCK$", dos_error::access_denied},
        {"*.TXT", dos_error::file_not_found},
        {"R?OT.TXT", dos_error::file_not_found},
        {"...", dos_error::file_not_found},
        {"SUB\\", dos_error::file_not_found},
        {"SUB", dos_error::access_denied},
        {"", dos_error::file_not_found},
        {"ROOTFILE1.TXT", dos_error::file_not_found},
        {"ROOT.TXTX", dos_error::file_not_found},
        {"\x82\xa0.TXT", dos_error::file_not_found},
        {"ROOT.TXT ", dos_error::file_not_found},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t function : {dos_function::open_file, dos_function::create_file}) {
            SCOPED_TRACE(std::string(c.name) + (function == dos_function::create_file ? " (create)" : " (open)"));
            const Registers got = open_name(c.name, function, 2);
            EXPECT_TRUE(got.carry());
            // Creating over the link or the dangling link is refused; so is creating the folder.
            const bool refused_create = function == dos_function::create_file &&
                                        (std::string(c.name) == "LINK.TXT" || std::string(c.name) == "DANGLE.TXT");
            EXPECT_EQ(got.ax, refused_create ? dos_error::access_denied : c.error);
        }
    }
    EXPECT_EQ(read_host(m_top / "SECRET.TXT"), "secret");
    EXPECT_FALSE(fs::exists(m_top / "NEW.TXT"));
    EXPECT_EQ(m.dos().files().open_files(), 0u);
}

TEST_F(DosFilesTest, NamesInsideTheDriveOpenInAnyCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"ROOT.TXT", "root file"},    {"a:\\root.txt", "root file"},      {"A:/SUB/IN.TXT", "in sub"},
        {"sub\\.\\in.txt", "in sub"}, {"SUB\\..\\ROOT.TXT", "root file"}, {"LOWER.TXT", "lower case"},
        {"\\SUB\\IN.TXT", "in sub"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Registers opened = open_name(name, dos_function::open_file);
        ASSERT_FALSE(opened.carry());
        EXPECT_EQ(opened.ax, 5);  // the first handle after the five standard ones
        EXPECT_EQ(read_all(opened.ax), text);
        Registers r;
        r.bx = opened.ax;
        EXPECT_FALSE(dos(0x3E00, r).carry());
    }
    EXPECT_EQ(m.dos().files().open_files(), 0u);
}

TEST_F(DosFilesTest, CreateWriteSeekReadAndTheErrorsOfEach) {
    const Registers created = open_name("OUT.BIN", dos_function::create_file);
    ASSERT_FALSE(created.carry());
    const std::uint16_t handle = created.ax;
    m.memory().write_block(buffer_at, std::span(reinterpret_cast<const std::uint8_t*>("abcdefgh"), 8));
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 8).ax, 8);
    EXPECT_EQ(read_host(drive / "OUT.BIN"), "abcdefgh");

    Registers r;
    r.bx = handle;
    r.cx = 0xFFFF;
    r.dx = 0xFFFD;  // three back from the end
    const Registers at = dos(0x4202, r);
    ASSERT_FALSE(at.carry());
    EXPECT_EQ((at.dx << 16) | at.ax, 5);
    EXPECT_EQ(read_all(handle), "fgh");
    r.cx = 0xFFFF;
    r.dx = 0xFFF0;  // before the start: refused, the position stays
    const Registers before_start = dos(0x4201, r);
    EXPECT_TRUE(before_start.carry());
    EXPECT_EQ(before_start.ax, dos_error::invalid_function);
    r.cx = 0;
    r.dx = 0;
    EXPECT_EQ(dos(0x4201, r).ax, 8);
    EXPECT_EQ(dos(0x4203, r).ax, dos_error::invalid_function);
    r.dx = 2;
    dos(0x4200, r);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 0).ax, 0);  // no bytes: the length is cut here
    EXPECT_EQ(read_host(drive / "OUT.BIN"), "ab");

    r.bx = handle;
    dos(0x3E00, r);
    const Registers closed_again = dos(0x3E00, r);
    EXPECT_TRUE(closed_again.carry());
    EXPECT_EQ(closed_again.ax, dos_error::invalid_handle);
    EXPECT_EQ(transfer(dos_function::read_file, handle, 1).ax, dos_error::invalid_handle);
    EXPECT_EQ(transfer(dos_function::read_file, 300, 1).ax, dos_error::invalid_handle);

    const Registers read_only = open_name("OUT.BIN", dos_function::open_file, 0);
    EXPECT_EQ(transfer(dos_function::write_handle, read_only.ax, 1).ax, dos_error::access_denied);
    const Registers write_only = open_name("OUT.BIN", dos_function::open_file, 1);
    EXPECT_EQ(transfer(dos_function::read_file, write_only.ax, 1).ax, dos_error::access_denied);
    EXPECT_EQ(open_name("OUT.BIN", dos_function::open_file, 3).ax, dos_error::invalid_access);
    EXPECT_EQ(open_name("NOSUCH.BIN", dos_function::open_file).ax, dos_error::file_not_found);
    EXPECT_EQ(open_name("NOSUCH\\X.BIN", dos_function::create_file).ax, dos_error::path_not_found);

    // Create cuts an existing file, whatever the case of its host name.
    const Registers recreated = open_name("lower.TXT", dos_function::create_file);
    ASSERT_FALSE(recreated.carry());
    EXPECT_EQ(read_host(drive / "lower.txt"), "");
    EXPECT_FALSE(fs::exists(drive / "LOWER.TXT"));
}

TEST_F(DosFilesTest, TheHandleTableFillsAndAnEndedProgramsFilesAreClosed) {
    m.dos().add_program("opener", [&](Machine&, const ProgramStart&) {
        std::uint16_t error = 0;
        for (int i = 0; i < 20 && error == 0; ++i) {
            const Registers got = open_name("ROOT.TXT", dos_function::open_file);
            error = got.carry() ? got.ax : 0;
        }
        EXPECT_EQ(error, dos_error::too_many_open_files);
        EXPECT_EQ(m.dos().files().open_files(), 15u);  // handles 5 to 19
    });
    m.dos().run_command("OPENER");
    EXPECT_EQ(m.dos().files().open_files(), 0u);
}

TEST_F(DosFilesTest, StandardHandlesAreTheDevicesAndCanBeClosed) {
    m.memory().write_block(buffer_at, std::span(reinterpret_cast<const std::uint8_t*>("hi"), 2));
    EXPECT_EQ(transfer(dos_function::write_handle, 0, 2).ax, 2);  // handle 0 is CON too
    EXPECT_EQ(transfer(dos_function::write_handle, 4, 2).ax, 2);  // PRN takes and drops
    EXPECT_EQ(transfer(dos_function::read_file, 0, 2).ax, 0);
    const auto& bytes = m.console().bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "hi");
    Registers r;
    r.bx = 1;
    EXPECT_FALSE(dos(0x3E00, r).carry());
    EXPECT_EQ(transfer(dos_function::write_handle, 1, 2).ax, dos_error::invalid_handle);
}

TEST(DosWithoutDrive, OpenAndCreateFindNoPath) {
    Machine m;
    const std::string name = "ROOT.TXT";
    m.memory().write_block(name_at, std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
    for (const int ax : {0x3D00, 0x3C00}) {
        Registers& r = m.cpu();
        r.ax = static_cast<std::uint16_t>(ax);
        r.ds = name_at.segment;
        r.dx = name_at.offset;
        m.interrupt(0x21);
        EXPECT_TRUE(r.carry());
        EXPECT_EQ(r.ax, dos_error::path_not_found);
    }
}

}  // namespace
}  // namespace lumo3d::pc98
