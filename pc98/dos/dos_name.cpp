#include "pc98/dos/dos_name.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <type_traits>
#include <utility>

#include "pc98/dos/dos_errors.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::size_t base_length = 8;
constexpr std::size_t extension_length = 3;
constexpr std::string_view allowed_punctuation = "!#$%&'()-@^_`{}~";

struct DeviceName {
    std::string_view name;
    DosDevice device;
};
constexpr std::array<DeviceName, 12> device_names = {{{"CON", DosDevice::con},
                                                      {"AUX", DosDevice::aux},
                                                      {"COM1", DosDevice::aux},
                                                      {"COM2", DosDevice::aux},
                                                      {"COM3", DosDevice::aux},
                                                      {"COM4", DosDevice::aux},
                                                      {"PRN", DosDevice::prn},
                                                      {"LPT1", DosDevice::prn},
                                                      {"LPT2", DosDevice::prn},
                                                      {"LPT3", DosDevice::prn},
                                                      {"NUL", DosDevice::nul},
                                                      {"CLOCK$", DosDevice::clock}}};

bool is_lead_byte(std::uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool is_trail_byte(std::uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

bool is_half_width_katakana(std::uint8_t b) {
    return b >= 0xA1 && b <= 0xDF;
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

enum class Padding : std::uint8_t { dropped, refused };

// One part of a name, the base or the extension, of at most `most` bytes: upper case, or
// nullopt when it is not one. Trailing spaces are DOS's padding where names come from programs.
std::optional<std::string> name_part(std::string_view part, std::size_t most, Padding padding) {
    if (padding == Padding::dropped) {
        while (!part.empty() && part.back() == ' ') {
            part.remove_suffix(1);
        }
    }
    if (part.size() > most) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(part[i]);
        if (is_lead_byte(b)) {
            if (i + 1 >= part.size() || !is_trail_byte(static_cast<std::uint8_t>(part[i + 1]))) {
                return std::nullopt;
            }
            out += part.substr(i, 2);
            ++i;
        } else if (is_half_width_katakana(b) ||
                   (b < 0x80 &&
                    (std::isalnum(b) != 0 || allowed_punctuation.find(part[i]) != std::string_view::npos))) {
            out += upper_ascii(part[i]);
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// An 8.3 name in upper case, or nullopt. The dot is below every trail byte, so the first one
// found is a dot wherever it is.
std::optional<std::string> dos_name(std::string_view name, Padding padding) {
    const std::size_t dot = name.find('.');
    const std::optional<std::string> base = name_part(name.substr(0, dot), base_length, padding);
    if (!base || base->empty()) {
        return std::nullopt;
    }
    if (dot == std::string_view::npos) {
        return base;
    }
    const std::optional<std::string> extension = name_part(name.substr(dot + 1), extension_length, padding);
    if (!extension) {
        return std::nullopt;
    }
    return extension->empty() ? *base : *base + "." + *extension;
}

// The device a last name (its base, in any case, padded or not) names.
std::optional<DosDevice> device_of(std::string_view name) {
    std::string base(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    std::transform(base.begin(), base.end(), base.begin(), upper_ascii);
    const auto found =
        std::find_if(device_names.begin(), device_names.end(), [&](const DeviceName& d) { return d.name == base; });
    return found == device_names.end() ? std::nullopt : std::optional<DosDevice>(found->device);
}

struct IconvCloser {
    void operator()(std::remove_pointer_t<iconv_t>* descriptor) const { iconv_close(descriptor); }
};
using Converter = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

Converter open_converter(const char* to, const char* from) {
    iconv_t descriptor = iconv_open(to, from);
    return Converter(descriptor == reinterpret_cast<iconv_t>(std::intptr_t{-1}) ? nullptr : descriptor);
}

// `text` converted whole, or nullopt when a character has no form in the other encoding.
std::optional<std::string> convert(const Converter& converter, std::string_view text) {
    if (!converter) {
        return std::nullopt;
    }
    iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    std::string input(text);
    std::string output(4 * text.size() + 4, '\0');
    char* in = input.data();
    std::size_t in_left = input.size();
    char* out = output.data();
    std::size_t out_left = output.size();
    if (iconv(converter.get(), &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) {
        return std::nullopt;
    }
    output.resize(output.size() - out_left);
    return output;
}

}  // namespace

std::variant<DosPath, std::uint16_t> parse_dos_path(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])) != 0) {
        if (upper_ascii(path[0]) != 'A') {
            return dos_error::path_not_found;
        }
        path.remove_prefix(2);
    }
    if (path.empty()) {
        return dos_error::file_not_found;
    }
    // The names between separators, a double-byte character's trail byte never taken for one.
    std::vector<std::string_view> names;
    std::size_t start = is_separator(path.front()) ? 1 : 0;
    for (std::size_t i = start; i <= path.size(); ++i) {
        if (i == path.size() || is_separator(path[i])) {
            names.push_back(path.substr(start, i - start));
            start = i + 1;
        } else if (is_lead_byte(static_cast<std::uint8_t>(path[i])) && i + 1 < path.size()) {
            ++i;
        }
    }
    DosPath parsed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view name = names[i];
        const bool last = i + 1 == names.size();
        const std::uint16_t refused = last ? dos_error::file_not_found : dos_error::path_not_found;
        if (name == "." || name == "..") {
            if (last) {
                return dos_error::file_not_found;
            }
            if (name == "..") {
                if (parsed.folders.empty()) {
                    return dos_error::path_not_found;
                }
                parsed.folders.pop_back();
            }
            continue;
        }
        if (last) {
            // "CON:" is CON; a colon after anything but a device's name is refused.
            const bool colon = name.ends_with(':');
            const std::string_view plain = colon ? name.substr(0, name.size() - 1) : name;
            parsed.device = device_of(plain);
            const std::optional<std::string> upper = dos_name(plain, Padding::dropped);
            if ((colon && !parsed.device) || (!parsed.device && !upper)) {
                return refused;
            }
            parsed.name = upper ? *upper : std::string(plain);
        } else {
            const std::optional<std::string> upper = dos_name(name, Padding::dropped);
            if (!upper || device_of(name)) {
                return refused;
            }
            parsed.folders.push_back(*upper);
        }
    }
    return parsed;
}

std::optional<std::string> host_name_of(std::string_view dos_name) {
    if (is_ascii(dos_name)) {
        return std::string(dos_name);
    }
    thread_local const Converter to_host = open_converter("UTF-8", "CP932");
    return convert(to_host, dos_name);
}

std::optional<std::string> dos_name_of(std::string_view host_name) {
    if (is_ascii(host_name)) {
        return dos_name(host_name, Padding::refused);
    }
    thread_local const Converter from_host = open_converter("CP932", "UTF-8");
    const std::optional<std::string> bytes = convert(from_host, host_name);
    return bytes ? dos_name(*bytes, Padding::refused) : std::nullopt;
}

}  // namespace lumo3d::pc98
