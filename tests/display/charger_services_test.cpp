#include <gtest/gtest.h>

#include "display/span_masks.hpp"
#include "tests/display/display_fixture.hpp"

namespace lumo3d {
namespace {

using testing::DisplayService;
using Lines = std::vector<std::string>;

class ChargerServices : public DisplayService {
protected:
    void SetUp() override { start_graphics(); }

    std::vector<std::uint16_t> masks(std::size_t field) const {
        const std::vector<std::int16_t> words = words_of_state(offsetof(ServiceState, plane) + field, 16);
        return std::vector<std::uint16_t>(words.begin(), words.end());
    }
    std::vector<std::uint16_t> left_masks() const { return masks(offsetof(PlaneDrawingState, left_masks)); }
    std::vector<std::uint16_t> right_masks() const { return masks(offsetof(PlaneDrawingState, right_masks)); }
};

TEST_F(ChargerServices, ClearPlanesWritesTilesOfZeroWithTheChargerMaskedOnAndOff) {
    service.start_trace();
    service.call(15, FarPtr::at(0xFFFF, 0xFFFF));  // no block is read
    const Lines expected = {"out 007C 80 cli", "out 007E 00", "out 007E 00",
                            "out 007E 00",     "out 007E 00", "out 007C 00 cli"};
    EXPECT_EQ(service.trace_lines(), expected);
    EXPECT_EQ(service.display().charger().state().mode, 0x00);
}

TEST_F(ChargerServices, ClearPlanesClearsRowsUpTo199OfTheDrawingPageOnly) {
    const std::vector<std::uint8_t> filled(32768, 0x3C);
    for (std::uint8_t p = 0; p < 4; ++p) {
        service.write_plane(0, p, filled);
        service.write_plane(1, p, filled);
    }
    call(16, {1});
    call(15);
    for (std::uint8_t p = 0; p < 4; ++p) {
        const std::vector<std::uint8_t> bytes = plane(p, 1);
        EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + 16000, 0), 16000) << "plane " << int{p};
        EXPECT_EQ(std::count(bytes.begin() + 16000, bytes.end(), 0x3C), 16768) << "plane " << int{p};
        EXPECT_EQ(plane(p, 0), filled) << "plane " << int{p};
    }
}

TEST_F(ChargerServices, PagesGoOutAsTheLowByte) {
    service.start_trace();
    call(16, {0x0301});
    call(17, {0xFF00});
    call(17, {0x0001});
    EXPECT_EQ(service.trace_lines(), (Lines{"out 00A6 01", "out 00A4 00", "out 00A4 01"}));
    const pc98::Display& d = service.display();
    EXPECT_EQ(d.graphics().state().drawing_bank, 1);
    EXPECT_EQ(d.gdc().state().display_bank, 1);

    // CPU accesses to the planes now reach page 1.
    service.write8(FarPtr::at(0xB800, 5), 0x77);
    EXPECT_EQ(plane(2, 1)[5], 0x77);
    EXPECT_EQ(plane(2, 0)[5], 0x00);
}

TEST_F(ChargerServices, PaletteEntryGoesOutNumberGreenRedBlue) {
    service.start_trace();
    call(18, {0x0105, 0x02F2, 0x0009, 0x100F});  // number, red, green, blue; low bytes only
    EXPECT_EQ(service.trace_lines(), (Lines{"out 00A8 05", "out 00AA 09", "out 00AC F2", "out 00AE 0F"}));
    // The palette takes four bits of each level.
    EXPECT_EQ(service.display().palette().levels(5), (pc98::ColourLevels{2, 9, 15}));
}

TEST_F(ChargerServices, SpanPatternMasksTheEdgeMasks) {
    std::vector<std::uint16_t> base_left, base_right;
    for (unsigned s = 0; s < 16; ++s) {
        base_left.push_back(base_left_mask(s));
        base_right.push_back(base_right_mask(s));
    }
    EXPECT_EQ(left_masks(), base_left);
    EXPECT_EQ(right_masks(), base_right);

    for (const std::uint16_t pattern : std::vector<std::uint16_t>{0x5555, 0x0000, 0x00FF, 0xFFFF}) {
        call(60, {pattern});
        EXPECT_EQ(static_cast<std::uint16_t>(words_of_state(offsetof(ServiceState, plane), 1)[0]), pattern);
        for (unsigned s = 0; s < 16; ++s) {
            EXPECT_EQ(left_masks()[s], base_left[s] & pattern) << std::hex << pattern << " " << s;
            EXPECT_EQ(right_masks()[s], base_right[s] & pattern) << std::hex << pattern << " " << s;
        }
    }
    EXPECT_EQ(left_masks(), base_left);  // FFFFh gives the solid masks back exactly
}

struct WindowCase {
    std::int16_t x_a, y_a, x_b, y_b;
    std::vector<std::int16_t> clip;  // window, clamped window, rel_min_x, rel_max_x, rel_min_y
};

TEST_F(ChargerServices, ClipWindowOrdersClampsAndCentres) {
    const WindowCase cases[] = {
        {0, 0, 639, 399, {0, 0, 639, 399, 0, 0, 639, 399, -320, 319, -199}},
        {639, 399, 0, 0, {0, 0, 639, 399, 0, 0, 639, 399, -320, 319, -199}},
        {0, 399, 639, 0, {0, 0, 639, 399, 0, 0, 639, 399, -320, 319, -199}},
        {100, 50, 104, 59, {100, 50, 104, 59, 100, 50, 104, 59, -2, 1, -4}},
        {-100, -100, 99, 99, {-100, -100, 99, 99, 0, 0, 99, 99, -100, 99, -99}},
        // Wholly off the screen: one side of each edge is clamped, the window is empty.
        {700, 500, 800, 600, {700, 500, 800, 600, 700, 500, 639, 399, -50, 49, -49}},
        {-50, -60, -10, -20, {-50, -60, -10, -20, 0, 0, -10, -20, -20, 19, -19}},
    };
    for (const WindowCase& c : cases) {
        call(19, {c.x_a, c.y_a, c.x_b, c.y_b});
        std::vector<std::int16_t> window = clip_window();
        window.resize(11);
        EXPECT_EQ(window, c.clip) << c.x_a << ", " << c.y_a << ", " << c.x_b << ", " << c.y_b;
    }
}

TEST_F(ChargerServices, DrawingOriginIsTheWindowCentre) {
    call(19, {100, 50, 104, 59});
    call(21, {0, 0});  // screen (102, 55): row 27
    EXPECT_TRUE(dot(plane(1), 102, 27));
    EXPECT_EQ(dots_set(plane(1)), 1u);
}

TEST(ClipWindowBeforeGraphics, ReachesOnlyTheDotAtTheOrigin) {
    testing::ServiceMachine service;
    const std::vector<std::uint16_t> window{10, 20, 300, 200};
    service.call_with_words(19, window);
    const std::vector<std::int16_t> clip =
        service.read_words(service.state_address() + static_cast<std::uint32_t>(offsetof(ServiceState, clip)), 15);
    EXPECT_EQ(std::vector<std::int16_t>(clip.begin() + 4, clip.begin() + 8), (std::vector<std::int16_t>{10, 20, 0, 0}));
}

}  // namespace
}  // namespace lumo3d
