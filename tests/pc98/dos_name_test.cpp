// DOS names as PC-98 MS-DOS takes them: code page 932 bytes, double-byte characters whose
// trail byte is never a separator or a letter to fold, DOS's padding spaces, device names; and
// the host names they stand for.
#include "pc98/dos/dos_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pc98/dos/dos_errors.hpp"

namespace lumo3d::pc98 {
namespace {

TEST(DosName, PathsAreTakenApartAsPc98DosTakesThem) {
    struct Case {
        const char* path;
        std::vector<std::string> folders;
        std::string name;
        std::optional<DosDevice> device;
    };
    const Case cases[] = {
        {"a:\\sub\\root.txt", {"SUB"}, "ROOT.TXT", {}},
        {"ROOT.TXT ", {}, "ROOT.TXT", {}},
        {"ROOT    .TXT", {}, "ROOT.TXT", {}},
        {"SUB \\ROOT. ", {"SUB"}, "ROOT", {}},
        // ソ is 83h 5Ch and 表 is 95h 5Ch: their trail bytes are no backslashes.
        {"\x95\x5C\\\x83\x5C.TXT", {"\x95\x5C"}, "\x83\x5C.TXT", {}},
        // ハ is 83h 6Eh: its trail byte is no "n" to fold to "N" (which would make ク).
        {"\x83\x6E\x83\x6E.txt", {}, "\x83\x6E\x83\x6E.TXT", {}},
        {"\x82\x60\x82\x61\x82\x62\x82\x63.\xB1", {}, "\x82\x60\x82\x61\x82\x62\x82\x63.\xB1", {}},
        {"SUB\\.\\..\\X", {}, "X", {}},
        {"CON", {}, "CON", DosDevice::con},
        {"con:", {}, "CON", DosDevice::con},
        {"Nul.TXT", {}, "NUL.TXT", DosDevice::nul},
        {"SUB\\AUX", {"SUB"}, "AUX", DosDevice::aux},
        {"\\DEV\\LPT2:", {"DEV"}, "LPT2", DosDevice::prn},
        {"COM3", {}, "COM3", DosDevice::aux},
        {"CLOCK$", {}, "CLOCK$", DosDevice::clock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto parsed = parse_dos_path(c.path);
        ASSERT_TRUE(std::holds_alternative<DosPath>(parsed)) << std::get<std::uint16_t>(parsed);
        const DosPath& path = std::get<DosPath>(parsed);
        EXPECT_EQ(path.folders, c.folders);
        EXPECT_EQ(path.name, c.name);
        EXPECT_EQ(path.device, c.device);
    }
}

TEST(DosName, PathsThatAreNoneAreRefusedWithTheirError) {
    const std::pair<const char*, std::uint16_t> cases[] = {
        {"", dos_error::file_not_found},
        {"ROOTFILE1.TXT", dos_error::file_not_found},
        {"ROOT.TXTX", dos_error::file_not_found},
        {"R?OT.TXT", dos_error::file_not_found},
        {"A B.TXT", dos_error::file_not_found},
        {" ", dos_error::file_not_found},
        {"FILE:", dos_error::file_not_found},
        {"SUB\\", dos_error::file_not_found},
        {"..", dos_error::file_not_found},
        {"..\\X", dos_error::path_not_found},
        {"B:X", dos_error::path_not_found},
        {"CON\\X", dos_error::path_not_found},
        {"SUB\\\\X", dos_error::path_not_found},
        // A lead byte without its trail byte, and a double-byte character cut by the eight.
        {"\x82", dos_error::file_not_found},
        {"\x82\x20.TXT", dos_error::file_not_found},
        {"ABCDEFG\x82\xA0", dos_error::file_not_found},
        {"\x80.TXT", dos_error::file_not_found},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = parse_dos_path(text);
        ASSERT_TRUE(std::holds_alternative<std::uint16_t>(parsed));
        EXPECT_EQ(std::get<std::uint16_t>(parsed), error);
    }
}

TEST(DosName, AHostNameIsTheNamesTextInUtf8) {
    EXPECT_EQ(host_name_of("ROOT.TXT"), "ROOT.TXT");
    EXPECT_EQ(host_name_of("\x83\x5C.TXT"), "ソ.TXT");
    EXPECT_EQ(host_name_of("\x82\x60\x82\x61.\xB1"), "ＡＢ.ｱ");
    // The PC-98's rows 9 to 11 have no Unicode form.
    EXPECT_EQ(host_name_of("\x85\x40.TXT"), std::nullopt);

    EXPECT_EQ(dos_name_of("root.txt"), "ROOT.TXT");
    EXPECT_EQ(dos_name_of("ソ.txt"), "\x83\x5C.TXT");
    EXPECT_EQ(dos_name_of("ハ"), "\x83\x6E");
    for (const char* none :
         {".", "..", "a long name.txt", "ROOT.TXT ", "résumé.txt", "\xFF\xFE", "five.html", "ＡＢＣＤＥ"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(dos_name_of(none), std::nullopt);
    }
}

}  // namespace
}  // namespace lumo3d::pc98
