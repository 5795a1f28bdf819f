#include "pc98/dos/dos_files.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The entries of a host folder opened since the last look (the folder itself as ""), as inotify
// reports them: an entry opened as a path only (O_PATH) is not among them.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    std::vector<std::string> opened() {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[1 << 16];
        ssize_t got = 0;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names.emplace_back(event->len > 0 ? event->name : "");
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

// Whether this host's inotify leaves out what is opened as a path only, which the tests of
// what the drive never opens rely on (kernels before 6.5 report those opens too).
bool path_opens_unreported(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    std::ofstream(probe) << "x";
    OpenWatch watch(folder);
    const int fd = ::open(probe.c_str(), O_PATH | O_CLOEXEC);
    ::close(fd);
    const bool unreported = watch.opened().empty();
    fs::remove(probe);
    return unreported;
}

// The folder as if it had last changed an hour ago: its listing is then known to be whole.
void changed_long_ago(const fs::path& folder) {
    struct timespec times[2]{};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, folder.c_str(), times, 0);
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
    void put(const std::string& bytes) {
        m.memory().write_block(buffer_at, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    Registers seek(std::uint16_t handle, std::uint8_t origin, std::uint32_t distance) {
        Registers r;
        r.bx = handle;
        r.cx = static_cast<std::uint16_t>(distance >> 16);
        r.dx = static_cast<std::uint16_t>(distance);
        return dos(static_cast<std::uint16_t>(0x4200 | origin), r);
    }
    Registers free_space(std::uint8_t drive_number) {
        Registers r;
        r.dx = drive_number;
        return dos(0x3600, r);
    }
    void close_handle(std::uint16_t handle) {
        Registers r;
        r.bx = handle;
        EXPECT_FALSE(dos(0x3E00, r).carry());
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
        {"*.TXT", dos_error::file_not_found},
        {"R?OT.TXT", dos_error::file_not_found},
        {"...", dos_error::file_not_found},
        {"NOSUCH\\CON", dos_error::path_not_found},
        {"CON\\ROOT.TXT", dos_error::path_not_found},
        {"ROOT.TXT:", dos_error::file_not_found},
        {"SUB\\", dos_error::file_not_found},
        {"SUB", dos_error::access_denied},
        {"", dos_error::file_not_found},
        {"ROOTFILE1.TXT", dos_error::file_not_found},
        {"ROOT.TXTX", dos_error::file_not_found},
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

// A device's name opens the device, in any case, with an extension or a colon, in any folder
// of the drive and in \DEV: what is written to CON shows on the console, the others take it and
// drop it, and reading any of them gives nothing. No host file is made.
TEST_F(DosFilesTest, DeviceNamesOpenTheDevicesInEveryFolder) {
    struct Case {
        const char* name;
        bool console;
    };
    const Case cases[] = {
        {"CON", true},   {"con:", true},    {"CON.TXT", true},       {"SUB\\CON", true}, {"\\DEV\\CON", true},
        {"A:CON", true}, {"NUL", false},    {"AUX:", false},         {"PRN", false},     {"LPT1", false},
        {"COM1", false}, {"CLOCK$", false}, {"SUB\\NUL.TXT", false},
    };
    put("hi!");
    for (const Case& c : cases) {
        for (const std::uint8_t function : {dos_function::open_file, dos_function::create_file}) {
            SCOPED_TRACE(std::string(c.name) + (function == dos_function::create_file ? " (create)" : " (open)"));
            const Registers opened = open_name(c.name, function, 2);
            ASSERT_FALSE(opened.carry()) << opened.ax;
            const std::uint64_t before = m.console().written();
            EXPECT_EQ(transfer(dos_function::write_handle, opened.ax, 3).ax, 3);
            EXPECT_EQ(m.console().written() - before, c.console ? 3u : 0u);
            EXPECT_EQ(transfer(dos_function::read_file, opened.ax, 3).ax, 0);
            EXPECT_EQ(seek(opened.ax, 2, 0).ax, 0);
            close_handle(opened.ax);
        }
    }
    EXPECT_EQ(m.dos().files().open_files(), 0u);
    for (const char* host : {"CON", "con", "NUL", "CLOCK$", "CON.TXT"}) {
        EXPECT_FALSE(fs::exists(drive / host)) << host;
    }
}

TEST(DosWithoutDrive, OnlyABareDeviceNameOpens) {
    Machine m;
    const auto open = [&m](const std::string& name) {
        m.memory().write_block(name_at,
                               std::span(reinterpret_cast<const std::uint8_t*>(name.c_str()), name.size() + 1));
        Registers r;
        r.ds = name_at.segment;
        r.dx = name_at.offset;
        return call_dos(m, 0x3D02, r);
    };
    EXPECT_FALSE(open("CON:").carry());
    EXPECT_FALSE(open("\\DEV\\NUL").carry());
    const Registers in_folder = open("SUB\\CON");
    EXPECT_TRUE(in_folder.carry());
    EXPECT_EQ(in_folder.ax, dos_error::path_not_found);
}

// Code page 932 names are their text in UTF-8 on the host, their double-byte characters whole
// (a trail byte 5Ch no backslash, a trail byte 6Eh no letter to fold); DOS's padding spaces
// are no part of a name.
TEST_F(DosFilesTest, ShiftJisNamesAndPaddedNamesAreTheHostsUtf8Names) {
    write_host(drive / "ＡＢＣ.TXT", "wide");
    fs::create_directories(drive / "表");
    write_host(drive / "表" / "IN.TXT", "in a kanji folder");
    const std::pair<const char*, const char*> opened[] = {
        {"\x82\x60\x82\x61\x82\x62.TXT", "wide"},
        {"\x95\x5C\\in.txt", "in a kanji folder"},
        {"ROOT.TXT ", "root file"},
        {"ROOT  .TXT", "root file"},
        {"SUB \\IN.TXT", "in sub"},
    };
    for (const auto& [name, text] : opened) {
        SCOPED_TRACE(name);
        const Registers got = open_name(name, dos_function::open_file);
        ASSERT_FALSE(got.carry()) << got.ax;
        EXPECT_EQ(read_all(got.ax), text);
        close_handle(got.ax);
    }
    const std::pair<const char*, const char*> created[] = {
        {"\x83\x5C.TXT", "ソ.TXT"}, {"\x83\x6E.TXT", "ハ.TXT"},      {"\xB1\xB2.TXT", "ｱｲ.TXT"},
        {"NEW.TXT  ", "NEW.TXT"},   {"\x95\x5C\\\x82\xA0", "表/あ"},
    };
    put("made");
    for (const auto& [name, host] : created) {
        SCOPED_TRACE(name);
        const Registers got = open_name(name, dos_function::create_file);
        ASSERT_FALSE(got.carry()) << got.ax;
        EXPECT_EQ(transfer(dos_function::write_handle, got.ax, 4).ax, 4);
        close_handle(got.ax);
        EXPECT_EQ(read_host(drive / host), "made");
    }
    EXPECT_FALSE(fs::exists(drive / "ク.TXT"));
    // A character of the PC-98's rows 9 to 11 has no Unicode form, so no host file has it.
    EXPECT_EQ(open_name("\x85\x40.TXT", dos_function::open_file).ax, dos_error::file_not_found);
    EXPECT_EQ(open_name("\x85\x40.TXT", dos_function::create_file).ax, dos_error::access_denied);
}

// A file whose inode another name shares, inside the folder or out, is read but never
// written: writing it would write wherever its other names are.
TEST_F(DosFilesTest, AFileWithOtherHardLinksIsNeverOpenedForWriting) {
    write_host(m_top / "OUTSIDE.TXT", "outside");
    fs::create_hard_link(m_top / "OUTSIDE.TXT", drive / "LINKED.TXT");
    const Registers reading = open_name("LINKED.TXT", dos_function::open_file, 0);
    ASSERT_FALSE(reading.carry());
    EXPECT_EQ(read_all(reading.ax), "outside");
    close_handle(reading.ax);
    for (const int mode : {1, 2}) {
        const Registers writing = open_name("LINKED.TXT", dos_function::open_file, static_cast<std::uint8_t>(mode));
        EXPECT_TRUE(writing.carry());
        EXPECT_EQ(writing.ax, dos_error::access_denied);
    }
    const Registers created = open_name("linked.txt", dos_function::create_file);
    EXPECT_TRUE(created.carry());
    EXPECT_EQ(created.ax, dos_error::access_denied);
    EXPECT_EQ(read_host(m_top / "OUTSIDE.TXT"), "outside");
    EXPECT_EQ(m.dos().files().open_files(), 0u);
}

// A FIFO planted in the folder is looked at and refused, never opened: opening one for reading
// or writing can block, and opening a device node can act on the device.
TEST_F(DosFilesTest, AFifoInTheFolderIsRefusedWithoutBeingOpened) {
    ASSERT_EQ(::mkfifo((drive / "PIPE.TXT").c_str(), 0644), 0);
    if (!path_opens_unreported(m_top)) {
        GTEST_SKIP() << "this host's inotify reports opens of a path only";
    }
    OpenWatch watch(drive);
    for (const int mode : {0, 1, 2}) {
        const Registers opened = open_name("pipe.txt", dos_function::open_file, static_cast<std::uint8_t>(mode));
        EXPECT_TRUE(opened.carry());
        EXPECT_EQ(opened.ax, dos_error::access_denied);
    }
    EXPECT_EQ(open_name("PIPE.TXT", dos_function::create_file).ax, dos_error::access_denied);
    const std::vector<std::string> opened = watch.opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "PIPE.TXT"), 0);
    EXPECT_TRUE(fs::is_fifo(drive / "PIPE.TXT"));
}

// A missing name is looked up among a listing kept while the folder does not change, not by
// listing the folder at every call: a program that opens missing names in a folder of many
// files ran for three quarters of an hour. A file put there since is found.
TEST_F(DosFilesTest, MissingNamesAreLookedUpWithoutListingTheFolderEachTime) {
    for (int i = 0; i < 300; ++i) {
        write_host(drive / ("file" + std::to_string(i) + ".txt"), "x");
    }
    changed_long_ago(drive);
    OpenWatch watch(drive);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(open_name("MISS" + std::to_string(i) + ".TXT", dos_function::open_file).ax,
                  dos_error::file_not_found);
    }
    const Registers lower = open_name("FILE7.TXT", dos_function::open_file);
    ASSERT_FALSE(lower.carry());
    close_handle(lower.ax);
    const std::vector<std::string> opened = watch.opened();
    EXPECT_LE(std::count(opened.begin(), opened.end(), ""), 1);

    write_host(drive / "later.txt", "later");
    const Registers later = open_name("LATER.TXT", dos_function::open_file);
    ASSERT_FALSE(later.carry());
    EXPECT_EQ(read_all(later.ax), "later");
    close_handle(later.ax);
    // The machine's own new files are known at once, without another listing.
    put("own");
    for (int i = 0; i < 50; ++i) {
        const Registers made = open_name("OWN" + std::to_string(i) + ".TXT", dos_function::create_file);
        ASSERT_FALSE(made.carry());
        close_handle(made.ax);
    }
    watch.opened();
    for (int i = 0; i < 100; ++i) {
        open_name("GONE" + std::to_string(i), dos_function::open_file);
    }
    const std::vector<std::string> after = watch.opened();
    EXPECT_LE(std::count(after.begin(), after.end(), ""), 1);
}

// The drive has a free space, which INT 21h 36h reports in clusters of 4 KB: a write takes what
// fits of it and says so in AX, as DOS does on a full disk; cutting a file gives space back.
TEST_F(DosFilesTest, TheDrivesFreeSpaceIsReportedAndKept) {
    m.dos().set_drive(drive, 10000);
    const Registers space = free_space(0);
    EXPECT_EQ(space.ax, 4);
    EXPECT_EQ(space.cx, 1024);
    EXPECT_EQ(space.bx, 2);  // 10000 / 4096
    EXPECT_EQ(space.dx, 2);
    EXPECT_EQ(free_space(1).bx, 2);
    EXPECT_EQ(free_space(2).ax, 0xFFFF);

    const Registers created = open_name("FULL.BIN", dos_function::create_file);
    ASSERT_FALSE(created.carry());
    const std::uint16_t handle = created.ax;
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 8000).ax, 8000);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 4000).ax, 2000);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 1).ax, 0);
    EXPECT_EQ(fs::file_size(drive / "FULL.BIN"), 10000u);
    EXPECT_EQ(free_space(0).bx, 0);
    // Rewriting what is there takes nothing; a gap past the end takes as much as bytes.
    seek(handle, 0, 0);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 4000).ax, 4000);
    seek(handle, 0, 6000);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 0).ax, 0);  // cut to 6000: 4000 free
    EXPECT_EQ(fs::file_size(drive / "FULL.BIN"), 6000u);
    seek(handle, 0, 9000);
    EXPECT_EQ(transfer(dos_function::write_handle, handle, 2000).ax, 1000);
    EXPECT_EQ(fs::file_size(drive / "FULL.BIN"), 10000u);
    // A length the drive has no room for is refused, and the file stays as it was.
    seek(handle, 0, 10001);
    const Registers longer = transfer(dos_function::write_handle, handle, 0);
    EXPECT_TRUE(longer.carry());
    EXPECT_EQ(longer.ax, dos_error::access_denied);
    EXPECT_EQ(fs::file_size(drive / "FULL.BIN"), 10000u);
    close_handle(handle);
    // Making the file anew gives its bytes back.
    const Registers again = open_name("FULL.BIN", dos_function::create_file);
    EXPECT_EQ(free_space(0).bx, 2);
    close_handle(again.ax);
}

// No file grows past 4 GB - 1 bytes, the largest position a DOS seek gives: a write there takes
// what fits below it, and a seek from the end still works.
TEST_F(DosFilesTest, NoFileGrowsPastTheLargestDosPosition) {
    m.dos().set_drive(drive, std::uint64_t{1} << 40);
    const Registers created = open_name("BIG.BIN", dos_function::create_file);
    ASSERT_FALSE(created.carry());
    ASSERT_FALSE(seek(created.ax, 0, 0xFFFFFFF0).carry());
    EXPECT_EQ(transfer(dos_function::write_handle, created.ax, 64).ax, 15);
    EXPECT_EQ(transfer(dos_function::write_handle, created.ax, 64).ax, 0);
    const Registers end = seek(created.ax, 2, 0);
    EXPECT_FALSE(end.carry());
    EXPECT_EQ(end.dx, 0xFFFF);
    EXPECT_EQ(end.ax, 0xFFFF);
    close_handle(created.ax);
    EXPECT_EQ(fs::file_size(drive / "BIG.BIN"), 0xFFFFFFFFu);
}

// A program that points its PSP at another job file table before it ends leaves DOS no handle
// to close its files by: DOS closes every entry the program opened all the same, so later
// programs still find the system file table free.
TEST_F(DosFilesTest, AProgramThatMovesItsHandleTableLeavesNoFileOpen) {
    constexpr std::uint16_t moved_table = 0x60;  // in the PSP's unused bytes
    m.dos().add_program("mover", [&](Machine& machine, const ProgramStart& start) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_FALSE(open_name("ROOT.TXT", dos_function::open_file).carry());
        }
        machine.memory().fill(FarPtr::at(start.psp, moved_table), 20, DosFiles::free_entry);
        machine.memory().write_far(FarPtr::at(start.psp, 0x34), FarPtr::at(start.psp, moved_table));
    });
    m.dos().add_program("opener", [&](Machine&, const ProgramStart&) {
        for (int i = 0; i < 15; ++i) {
            const Registers got = open_name("ROOT.TXT", dos_function::open_file);
            EXPECT_FALSE(got.carry()) << i << ": error " << got.ax;
        }
    });
    for (int run = 0; run < 3; ++run) {
        m.dos().run_command("MOVER");
        EXPECT_EQ(m.dos().files().open_files(), 0u);
    }
    m.dos().run_command("OPENER");
    EXPECT_EQ(m.dos().files().open_files(), 0u);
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
