#include "resident/installer.hpp"

#include "generated/lumo3d_messages.hpp"
#include "resident/console_output.hpp"
#include "resident/dos_calls.hpp"
#include "resident/resident_data.hpp"

namespace lumo3d {

namespace {

constexpr std::uint8_t service_vector = 0x7A;
constexpr std::uint16_t psp_environment = 0x2C;
constexpr std::uint16_t psp_command_tail = 0x80;
constexpr std::uint16_t kept_stack_paragraphs = 16;
constexpr std::uint16_t standard_handles = 5;  // input, output, error, auxiliary, printer

namespace colour {
constexpr std::int16_t red = 31, green = 32, yellow = 33, cyan = 36, white = 37;
}

// Only the presence of an argument counts: any character but a blank in the command tail.
bool has_argument(Platform& p, std::uint16_t psp) {
    const FarPtr tail = FarPtr::at(psp, psp_command_tail);
    const std::uint8_t length = p.peek8(tail);
    for (std::uint8_t i = 1; i <= length; ++i) {
        const std::uint8_t c = p.peek8(tail + i);
        if (c != ' ' && c != '\t' && c != '\r') {
            return true;
        }
    }
    return false;
}

void print_banner(Platform& p) {
    set_console_colour(p, colour::yellow);
    print(p, messages::banner_title, resident_identifier[identifier_version_index],
          &resident_identifier[identifier_version_index + 1]);
    set_console_colour(p, colour::cyan);
    print(p, messages::banner_subtitle);
    set_console_colour(p, colour::green);
    print(p, messages::banner_notice);
    print(p, messages::banner_vector);
    print(p, messages::banner_identifier, resident_identifier);
    print(p, messages::banner_line_mode, line_mode_label);
}

// The resident copy's data segment, if the vector leads to one: the service entry lies the
// same number of paragraphs below the data segment in every copy of the program.
FarPtr candidate_resident_data(Platform& p) {
    const FarPtr entry = dos_get_vector(p, service_vector);
    const std::uint16_t distance =
        static_cast<std::uint16_t>(p.data_segment() - p.routine_address(platform::Routine::service_entry).segment);
    return FarPtr::at(static_cast<std::uint16_t>(entry.segment + distance), p.resident_data().offset);
}

bool is_resident_copy(Platform& p, FarPtr candidate) {
    const FarPtr own = p.resident_data();
    for (std::uint8_t i = 0; i < identifier_bytes; ++i) {
        if (p.peek8(candidate + resident_field::identifier + i) != p.peek8(own + resident_field::identifier + i)) {
            return false;
        }
    }
    return true;
}

void remove_resident_copy(Platform& p, FarPtr resident) {
    const std::uint16_t resident_psp = p.peek16(resident + resident_field::own_psp);
    const FarPtr previous = p.peek_far(resident + resident_field::previous_vector);
    const std::uint16_t error = dos_free_block(p, resident_psp);
    if (error != 0) {
        set_console_colour(p, colour::red);
        print(p, messages::removal_failed, static_cast<std::int32_t>(error));
        dos_exit(p, 1);
        return;
    }
    set_console_colour(p, colour::green);
    print(p, messages::removed);
    dos_set_vector(p, service_vector, previous);
    set_console_colour(p, colour::white);
    dos_exit(p, 1);
}

void install(Platform& p) {
    ServiceState& s = p.state();
    s.previous_vector = dos_get_vector(p, service_vector);
    dos_set_vector(p, service_vector, p.routine_address(platform::Routine::service_entry));
    set_console_colour(p, colour::green);
    print(p, messages::installed);

    const std::uint16_t psp = p.peek16(p.resident_data() + resident_field::own_psp);
    const FarPtr environment_field = FarPtr::at(psp, psp_environment);
    dos_free_block(p, p.peek16(environment_field));  // its result is not examined
    p.poke16(environment_field, 0);
    set_console_colour(p, colour::white);

    // The standard handles the program inherited stay open in its PSP for as long as it is
    // resident. Closed now, as resident programs do, a file the installation's output was
    // redirected to is complete, and later output to it (LUMO3D R >> OUT.TXT) is not lost.
    for (std::uint16_t handle = 0; handle < standard_handles; ++handle) {
        dos_close_handle(p, handle);
    }

    // Exit clean-up: output is written unbuffered and the start-up code takes over no
    // vectors, so there is nothing to flush or put back before staying resident.
    const std::uint16_t kept = static_cast<std::uint16_t>(p.stack_segment() - psp + kept_stack_paragraphs);
    dos_keep_resident(p, 0, kept);
}

}  // namespace

bool installer_would_install(Platform& p) {
    const std::uint16_t psp = p.peek16(p.resident_data() + resident_field::own_psp);
    return !has_argument(p, psp) && !is_resident_copy(p, candidate_resident_data(p));
}

void run_installer(Platform& p) {
    const std::uint16_t psp = p.peek16(p.resident_data() + resident_field::own_psp);
    const bool argument = has_argument(p, psp);
    print_banner(p);

    const FarPtr candidate = candidate_resident_data(p);
    const bool resident = is_resident_copy(p, candidate);
    if (resident && !argument) {
        set_console_colour(p, colour::cyan);
        print(p, messages::already_resident);
        set_console_colour(p, colour::white);
        dos_exit(p, 1);
    } else if (!resident && argument) {
        set_console_colour(p, colour::cyan);
        print(p, messages::not_resident);
        set_console_colour(p, colour::white);
        dos_exit(p, 1);
    } else if (resident) {
        remove_resident_copy(p, candidate);
    } else {
        install(p);
    }
}

}  // namespace lumo3d
