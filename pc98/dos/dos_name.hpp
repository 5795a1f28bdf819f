#pragma once
// DOS names as PC-98 MS-DOS takes them, and the host names they stand for.
//
// A name is 8.3 bytes of code page 932: letters, digits and !#$%&'()-@^_`{}~, half-width
// katakana (A1h-DFh) and double-byte characters (a lead byte 81h-9Fh or E0h-FCh, then a trail
// byte 40h-7Eh or 80h-FCh), a double-byte character never split by the 8 or the 3. A trail
// byte is never a separator or a letter to fold: 5Ch after a lead byte is half of a character
// (ソ is 83h 5Ch), not a backslash. Letters are folded to upper case, only single-byte ones, as
// DOS does; trailing spaces of the name and of its extension are dropped ("ROOT.TXT " and
// "ROOT .TXT" are ROOT.TXT), as DOS pads names with spaces. A name with wildcards, other
// characters, or longer than 8.3 is refused instead of being cut to 8.3 as DOS would.
//
// The device names CON, AUX, PRN, NUL, CLOCK$, COM1-COM4 and LPT1-LPT3, with any extension and
// with or without a colon ("CON:"), name the devices in every folder.
//
// A DOS name's host name is its text as UTF-8 (code page 932 decoded as glibc's CP932 does):
// ＡＢＣ.TXT is the host file "ＡＢＣ.TXT", ROOT.TXT "ROOT.TXT". A double-byte character that
// has no Unicode form (the PC-98's rows 9 to 11, 85xxh and 86xxh) makes a name no host file can
// have, which is refused. The other way, a host name is on the drive when it is valid UTF-8 that
// code page 932 can write as an 8.3 name, in any case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumo3d::pc98 {

enum class DosDevice : std::uint8_t { aux, con, prn, nul, clock };

// A DOS path taken apart: "." and ".." resolved among its names.
struct DosPath {
    std::vector<std::string> folders;  // the folders from the root down, upper case
    std::string name;                  // the last name, upper case
    std::optional<DosDevice> device;   // the last name is a device's
};

// The path, or the DOS error for it: "path not found" for another drive, a bad folder name or a
// ".." above the root; "file not found" for a bad last name.
std::variant<DosPath, std::uint16_t> parse_dos_path(std::string_view path);

// The host name of an upper-case DOS name; nullopt when one of its characters has no Unicode form.
std::optional<std::string> host_name_of(std::string_view dos_name);
// The upper-case DOS name that the host name `host_name` stands for, or nullopt when it is none.
std::optional<std::string> dos_name_of(std::string_view host_name);

}  // namespace lumo3d::pc98
