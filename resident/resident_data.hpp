#pragma once
// The record at a fixed place of the resident's data segment. A copy started later finds a
// resident copy through vector 7Ah and compares the identifier, then reads own_psp and the
// state's previous_vector at the same offsets of the resident copy's data segment.

#include <cstddef>
#include <cstdint>

#include "resident/service_state.hpp"

namespace lumo3d {

// Its characters from index 13 on carry the version: "0" and "30" print as 0.30.
inline constexpr char resident_identifier[] = "lumo3Dsystem0030";
inline constexpr std::uint8_t identifier_bytes = sizeof resident_identifier;  // with the zero
inline constexpr std::uint8_t identifier_version_index = 13;
inline constexpr char line_mode_label[] = "200tex";

struct ResidentData {
    static constexpr std::uint16_t output_capacity = 160;

    char identifier[identifier_bytes];
    std::uint8_t reserved;
    std::uint16_t own_psp;
    char output[output_capacity];  // formatted console text on its way to DOS
    ServiceState state;
};

// Offsets in the record, as a later copy reads them from the resident one.
namespace resident_field {
inline constexpr std::uint16_t identifier = static_cast<std::uint16_t>(offsetof(ResidentData, identifier));
inline constexpr std::uint16_t own_psp = static_cast<std::uint16_t>(offsetof(ResidentData, own_psp));
inline constexpr std::uint16_t output = static_cast<std::uint16_t>(offsetof(ResidentData, output));
inline constexpr std::uint16_t state = static_cast<std::uint16_t>(offsetof(ResidentData, state));
inline constexpr std::uint16_t previous_vector =
    static_cast<std::uint16_t>(state + offsetof(ServiceState, previous_vector));
}  // namespace resident_field

static_assert(identifier_bytes == 17);
static_assert(offsetof(ResidentData, own_psp) == 18);
static_assert(offsetof(ResidentData, output) == 20);
static_assert(offsetof(ResidentData, state) == 180);

}  // namespace lumo3d
