#pragma once
// What the display service tests share: a machine with the service installed, calls with
// word blocks, a look at the planes and the service's drawing state, and dot masks of a
// region of a plane with a diff that shows missing (+) and extra (-) dots.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "resident/service_state.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d::testing {

class DisplayService : public ::testing::Test {
protected:
    // A block of 16-bit words; negative values are given as they are stored.
    void call(std::uint16_t function, std::initializer_list<int> words = {}) {
        std::vector<std::uint16_t> block;
        for (const int w : words) {
            block.push_back(static_cast<std::uint16_t>(w));
        }
        service.call_with_words(function, block);
    }
    void start_graphics() { call(14); }

    std::vector<std::uint8_t> plane(std::uint8_t p, std::uint8_t bank = 0) const { return service.plane(bank, p); }

    // The ServiceState field at `offset` of the record.
    FarPtr state_field(std::size_t offset) const {
        return service.state_address() + static_cast<std::uint32_t>(offset);
    }
    std::vector<std::int16_t> words_of_state(std::size_t offset, std::uint16_t count) const {
        return service.read_words(state_field(offset), count);
    }
    std::vector<std::int16_t> plane_tiles() const {
        return words_of_state(offsetof(ServiceState, plane) + offsetof(PlaneDrawingState, plane_tiles), 16);
    }
    std::vector<std::int16_t> clip_window() const { return words_of_state(offsetof(ServiceState, clip), 15); }

    static bool dot(const std::vector<std::uint8_t>& plane, int x, int row) {
        return (plane[static_cast<std::size_t>(row * 80 + x / 8)] >> (7 - x % 8)) & 1;
    }
    // Rows first_row..last_row, columns first_x..last_x: '#' a set dot, '.' a clear one.
    static std::string mask(const std::vector<std::uint8_t>& plane, int first_x, int first_row, int last_x,
                            int last_row) {
        std::string text;
        for (int row = first_row; row <= last_row; ++row) {
            for (int x = first_x; x <= last_x; ++x) {
                text += dot(plane, x, row) ? '#' : '.';
            }
            text += '\n';
        }
        return text;
    }
    static std::string mask_diff(const std::string& expected, const std::string& actual) {
        std::string diff = "\n(+ missing, - extra)\n";
        for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
            diff += expected[i] == actual[i] ? expected[i] : expected[i] == '#' ? '+' : '-';
        }
        return diff;
    }
    static std::size_t dots_set(const std::vector<std::uint8_t>& plane) {
        std::size_t n = 0;
        for (const std::uint8_t b : plane) {
            n += static_cast<std::size_t>(__builtin_popcount(b));
        }
        return n;
    }

    ServiceMachine service;
};

}  // namespace lumo3d::testing
