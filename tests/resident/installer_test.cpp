#include "resident/installer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/console_renderer.hpp"
#include "pc98/dos/dos.hpp"
#include "resident/resident_data.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d {
namespace {

using pc98::ExitStatus;
using pc98::FarPtr;
using pc98::Termination;

constexpr std::uint8_t service_vector = 0x7A;

const char* const banner =
    "ルモ３Ｄシステム　Ｖersion 0.30\r\n\r\n"
    "\t\t\t\tルモ・テッサ（テクスチャマッピング専用）\r\n\r\n"
    "（Ｃ）２０２６　ｌｕｍｏ３ｄ開発チーム\r\n"
    "割り込みベクターは７ＡＨ\r\n"
    "識別子は　lumo3Dsystem0030\r\n"
    "200tex　ラインモード\r\n\r\n";

// The two builds of the resident, each installed on a machine of its own: the native program
// and LUMO3D.COM on the machine's x86 processor. Every test runs with both and must see the
// same, but for where each keeps its record and how much it keeps.
enum class Build : std::uint8_t { native, dos_program };

std::string build_name(const ::testing::TestParamInfo<Build>& info) {
    return info.param == Build::native ? "Native" : "DosProgram";
}

class Installer : public ::testing::TestWithParam<Build> {
protected:
    // Runs the command line and returns what the console showed meanwhile, as UTF-8.
    std::string run(const std::string& line, ExitStatus expected) {
        const std::uint64_t start = m->console().written();
        const auto status = m->dos().run_command(line);
        EXPECT_TRUE(status.has_value());
        if (status) {
            EXPECT_EQ(*status, expected) << line;
        }
        const std::vector<std::uint8_t> shown = m->console().bytes_since(start);
        last_raw.assign(shown.begin(), shown.end());
        pc98::ConsoleRenderer renderer(pc98::ColorMode::never);
        return renderer.feed(std::span(reinterpret_cast<const std::uint8_t*>(last_raw.data()), last_raw.size())) +
               renderer.finish();
    }
    // The resident copy's record, found from vector 7Ah: the native program keeps it one
    // paragraph above its routine stubs, LUMO3D.COM in its data segment.
    FarPtr resident_data() const {
        const std::uint16_t entry = m->vector(service_vector).segment;
        return FarPtr::at(
            static_cast<std::uint16_t>(entry + (GetParam() == Build::native ? 1 : dos_program::data_paragraph)), 0);
    }
    // What the installer keeps: PSP, code, data and 16 paragraphs of the stack for the native
    // program; for LUMO3D.COM its whole image, whose stack is the last thing in it.
    static std::uint16_t kept_paragraphs() {
        return GetParam() == Build::native
                   ? static_cast<std::uint16_t>(0x10 + 1 + (sizeof(ResidentData) + 15) / 16 + 16)
                   : dos_program::image_paragraphs;
    }
    std::uint16_t largest_free_block() {
        m->cpu().ax = 0x4800;
        m->cpu().bx = 0xFFFF;
        m->interrupt(0x21);
        return m->cpu().bx;
    }

    std::unique_ptr<pc98::Machine> m = tools::make_fresh_machine(
        GetParam() == Build::native ? tools::MachineOptions{} : tools::MachineOptions{dos_program::folder, true});
    std::string last_raw;
};

const ExitStatus installed{0, Termination::resident};
const ExitStatus refused{1, Termination::normal};

TEST_P(Installer, InstallsWithTheBannerAndTheColoursInOrder) {
    const FarPtr before = m->vector(service_vector);
    EXPECT_EQ(run("LUMO3D", installed), std::string(banner) + "常駐しました。\r\n");
    EXPECT_NE(m->vector(service_vector), before);
    // The colour escapes: yellow title, cyan subtitle, green rest, green message, then white.
    std::string escapes;
    for (std::size_t i = 0; (i = last_raw.find("\x1b[", i)) != std::string::npos; i += 2) {
        escapes += last_raw.substr(i + 2, 3);
    }
    EXPECT_EQ(escapes, "33m36m32m32m37m");
}

TEST_P(Installer, KeepsOnlyImageUpToTheStackAndFreesItsEnvironment) {
    run("LUMO3D", installed);
    const FarPtr data = resident_data();
    const std::uint16_t psp = m->memory().read16(data + resident_field::own_psp);
    EXPECT_EQ(m->memory().read16(FarPtr::at(psp, 0x2C)), 0);
    const std::uint16_t kept = m->dos().arena().size_of(psp);
    EXPECT_EQ(kept, kept_paragraphs());
    const std::string identifier(resident_identifier);
    for (std::size_t i = 0; i <= identifier.size(); ++i) {
        EXPECT_EQ(m->memory().read8(data + static_cast<std::uint32_t>(i)),
                  static_cast<std::uint8_t>(i < identifier.size() ? identifier[i] : 0));
    }
}

TEST_P(Installer, ClosesTheStandardHandlesAfterItsLastOutputBeforeStayingResident) {
    std::vector<std::string> calls;
    m->set_trace_listener([&](const pc98::TraceEvent& event) {
        if (const auto* call = std::get_if<pc98::ServiceCall>(&event); call && call->vector == 0x21) {
            const std::uint8_t function = static_cast<std::uint8_t>(call->on_entry.ax >> 8);
            constexpr std::uint8_t close_handle = 0x3E;
            calls.push_back(function == close_handle ? "close " + std::to_string(call->on_entry.bx)
                            : function == pc98::dos_function::write_handle  ? "write"
                            : function == pc98::dos_function::keep_resident ? "stay"
                                                                            : "other");
        }
    });
    run("LUMO3D", installed);
    m->set_trace_listener({});
    const std::vector<std::string> tail(calls.end() - 7, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"write", "close 0", "close 1", "close 2", "close 3", "close 4", "stay"}));
}

TEST_P(Installer, ASecondInstallationIsRefusedAndTheFirstStays) {
    run("LUMO3D", installed);
    const FarPtr vector = m->vector(service_vector);
    EXPECT_EQ(run("LUMO3D", refused), std::string(banner) + "すでに常駐しています。\r\n");
    EXPECT_EQ(m->vector(service_vector), vector);
    EXPECT_TRUE(m->can_run(vector));
}

TEST_P(Installer, RemovalRestoresTheVectorExactlyAndFreesTheMemory) {
    const FarPtr before = m->vector(service_vector);
    const std::uint16_t largest = largest_free_block();
    run("LUMO3D", installed);
    const FarPtr entry = m->vector(service_vector);
    EXPECT_EQ(run("LUMO3D R", refused), std::string(banner) + "常駐を解除しました。\r\n");
    EXPECT_EQ(m->vector(service_vector), before);
    EXPECT_FALSE(m->can_run(entry));
    EXPECT_EQ(largest_free_block(), largest);
    EXPECT_EQ(run("LUMO3D anything at all", refused), std::string(banner) + "まだ常駐していません。\r\n");
}

TEST_P(Installer, OnlyThePresenceOfAnArgumentCounts) {
    EXPECT_EQ(run("LUMO3D   ", installed), std::string(banner) + "常駐しました。\r\n");
    EXPECT_EQ(run("LUMO3D /?", refused), std::string(banner) + "常駐を解除しました。\r\n");
}

TEST_P(Installer, AVectorHookedLaterByAnotherProgramHidesTheResidentCopy) {
    run("LUMO3D", installed);
    const FarPtr resident_entry = m->vector(service_vector);
    const FarPtr other = m->add_system_routine({"other", pc98::ReturnBy::iret, pc98::RoutineRole::program, {}});
    m->set_vector(service_vector, other);
    EXPECT_EQ(run("LUMO3D R", refused), std::string(banner) + "まだ常駐していません。\r\n");
    EXPECT_EQ(m->vector(service_vector), other);
    EXPECT_TRUE(m->can_run(resident_entry));
}

TEST_P(Installer, AnIdentifierThatDiffersInOneByteIsNotAResidentCopy) {
    run("LUMO3D", installed);
    const FarPtr version_digit = resident_data() + 15;  // "...0030": the 3
    m->memory().write8(version_digit, '4');
    EXPECT_EQ(run("LUMO3D R", refused), std::string(banner) + "まだ常駐していません。\r\n");
    EXPECT_EQ(run("LUMO3D", installed), std::string(banner) + "常駐しました。\r\n");
}

TEST_P(Installer, AFailedRemovalReportsTheDosErrorInRedAndChangesNothing) {
    run("LUMO3D", installed);
    const FarPtr vector = m->vector(service_vector);
    // A resident record whose PSP field no longer names a memory block: DOS refuses with 9.
    const FarPtr own_psp = resident_data() + resident_field::own_psp;
    m->memory().write16(own_psp, static_cast<std::uint16_t>(m->memory().read16(own_psp) + 5));
    EXPECT_EQ(run("LUMO3D R", refused), std::string(banner) + "常駐は解除できませんでした。\r\nエラーコードは　9\r\n");
    EXPECT_EQ(m->vector(service_vector), vector);
    const std::size_t red = last_raw.rfind("\x1b[31m");
    ASSERT_NE(red, std::string::npos);
    EXPECT_EQ(last_raw.find("\x1b[", red + 1), std::string::npos);  // the colour stays red
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, Installer, ::testing::Values(Build::native, Build::dos_program), build_name);

}  // namespace
}  // namespace lumo3d
