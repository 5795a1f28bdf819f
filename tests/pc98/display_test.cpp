#include "pc98/display/display.hpp"

#include <gtest/gtest.h>

#include "pc98/display/crt_bios.hpp"
#include "pc98/display/display_picture.hpp"
#include "pc98/machine.hpp"
#include "pc98/machine_fault.hpp"

namespace lumo3d::pc98 {
namespace {

constexpr FarPtr plane0 = FarPtr::at(0xA800, 0x0123);
constexpr FarPtr plane1 = FarPtr::at(0xB000, 0x0123);
constexpr FarPtr plane2 = FarPtr::at(0xB800, 0x0123);
constexpr FarPtr plane3 = FarPtr::at(0xE000, 0x0123);
constexpr std::uint32_t offset = 0x0123;

class DisplayHardware : public ::testing::Test {
protected:
    GraphicsMemory& vram() { return machine.display().graphics(); }
    std::uint8_t byte_of(std::uint8_t bank, std::uint8_t plane, std::uint32_t at = offset) {
        return vram().plane(bank, plane)[at];
    }
    void set_bytes(std::uint8_t bank, std::uint8_t b, std::uint8_t r, std::uint8_t g, std::uint8_t e,
                   std::uint32_t at = offset) {
        vram().plane(bank, 0)[at] = b;
        vram().plane(bank, 1)[at] = r;
        vram().plane(bank, 2)[at] = g;
        vram().plane(bank, 3)[at] = e;
    }
    void load_tiles(std::uint8_t mode, std::uint8_t b, std::uint8_t r, std::uint8_t g, std::uint8_t e) {
        machine.out8(0x7C, mode);
        for (const std::uint8_t t : {b, r, g, e}) {
            machine.out8(0x7E, t);
        }
    }
    void bios(std::uint16_t ax, std::uint16_t cx = 0) {
        machine.cpu().ax = ax;
        machine.cpu().cx = cx;
        machine.interrupt(0x18);
    }

    Machine machine;
};

TEST_F(DisplayHardware, PlaneWindowsReachTheDrawingBankThroughPlainPages) {
    machine.out8(0x6A, 0x01);
    machine.memory().write8(plane0, 0x11);
    machine.memory().write8(plane1, 0x22);
    machine.memory().write8(plane2, 0x33);
    machine.memory().write16(plane3, 0x5544);
    EXPECT_EQ(byte_of(0, 0), 0x11);
    EXPECT_EQ(byte_of(0, 1), 0x22);
    EXPECT_EQ(byte_of(0, 2), 0x33);
    EXPECT_EQ(byte_of(0, 3), 0x44);
    EXPECT_EQ(byte_of(0, 3, offset + 1), 0x55);
    for (const std::uint32_t page : {0xA8u, 0xAFu, 0xB0u, 0xBFu, 0xE0u, 0xE7u}) {
        EXPECT_NE(machine.memory().page(page).host, nullptr) << std::hex << page;
    }
    // Each window is one run of host bytes, so loops over a plane take the direct path.
    EXPECT_EQ(machine.memory().host_run(FarPtr::at(0xB000, 0), 0x8000), vram().plane(0, 1).data());

    machine.out8(0xA6, 0x01);  // drawing page 1: the same windows, the other bank
    machine.memory().write8(plane1, 0x99);
    EXPECT_EQ(byte_of(1, 1), 0x99);
    EXPECT_EQ(byte_of(0, 1), 0x22);
    EXPECT_EQ(machine.memory().read8(plane0), 0x00);
    machine.out8(0xA6, 0x00);
    EXPECT_EQ(machine.memory().read8(plane1), 0x22);
    // A plane is 32 KB: A800:8000 is already the first byte of plane 1.
    EXPECT_EQ(machine.memory().read8(FarPtr::at(0xA800, static_cast<std::uint16_t>(0x8000 + offset))), 0x22);
}

TEST_F(DisplayHardware, TheFourthPlaneIsThereOnlyInSixteenColourMode) {
    vram().plane(0, 3)[offset] = 0x5A;
    EXPECT_EQ(machine.memory().read8(plane3), 0xFF);
    machine.memory().write8(plane3, 0x00);
    EXPECT_EQ(byte_of(0, 3), 0x5A);
    machine.out8(0x6A, 0x01);
    EXPECT_EQ(machine.memory().read8(plane3), 0x5A);
    machine.out8(0x6A, 0x00);
    EXPECT_EQ(machine.memory().read8(plane3), 0xFF);
    machine.out8(0x6A, 0x07);  // an EGC command: not a colour mode
    EXPECT_FALSE(machine.display().modes().sixteen_colours());
}

TEST_F(DisplayHardware, TileWriteStoresTheTilesWhateverTheData) {
    machine.out8(0x6A, 0x01);
    set_bytes(0, 0xFF, 0xFF, 0xFF, 0xFF);
    load_tiles(0x80, 0x12, 0x34, 0x56, 0x78);
    for (const FarPtr window : {plane0, plane1, plane2, plane3}) {
        set_bytes(0, 0xFF, 0xFF, 0xFF, 0xFF);
        machine.memory().write8(window, 0xA5);
        EXPECT_EQ(byte_of(0, 0), 0x12);
        EXPECT_EQ(byte_of(0, 1), 0x34);
        EXPECT_EQ(byte_of(0, 2), 0x56);
        EXPECT_EQ(byte_of(0, 3), 0x78);
    }
    // A word store puts each plane's tile in both bytes.
    machine.memory().write16(plane1 + 0x100, 0x0000);
    EXPECT_EQ(byte_of(0, 2, offset + 0x100), 0x56);
    EXPECT_EQ(byte_of(0, 2, offset + 0x101), 0x56);
    EXPECT_EQ(machine.memory().page(0xB0).device, static_cast<MemoryDevice*>(&machine.display().charger()));
    EXPECT_EQ(machine.memory().host_run(FarPtr::at(0xB000, 0), 2), nullptr);
}

TEST_F(DisplayHardware, ReadModifyWriteSetsTheTileBitsWhereTheDataHasOnes) {
    machine.out8(0x6A, 0x01);
    set_bytes(0, 0xF0, 0x0F, 0xFF, 0x00);
    set_bytes(0, 0xF0, 0x0F, 0xFF, 0x00, offset + 1);
    load_tiles(0xC0, 0xFF, 0x00, 0xAA, 0xFF);
    machine.memory().write16(plane1, 0x813C);  // low byte 3Ch at offset, high byte 81h after it
    // vram := (vram AND NOT data) OR (data AND tile)
    EXPECT_EQ(byte_of(0, 0), 0xFC);
    EXPECT_EQ(byte_of(0, 1), 0x03);
    EXPECT_EQ(byte_of(0, 2), 0xEB);
    EXPECT_EQ(byte_of(0, 3), 0x3C);
    EXPECT_EQ(byte_of(0, 0, offset + 1), 0xF1);
    EXPECT_EQ(byte_of(0, 1, offset + 1), 0x0E);
    EXPECT_EQ(byte_of(0, 2, offset + 1), 0xFE);  // 7Eh kept, 80h from the tile
    EXPECT_EQ(byte_of(0, 3, offset + 1), 0x81);
    // Reading in this mode gives the plain byte of the plane the window belongs to.
    EXPECT_EQ(machine.memory().read8(plane0), 0xFC);
    EXPECT_EQ(machine.memory().read8(plane2), 0xEB);
}

TEST_F(DisplayHardware, ModeBitsLeavePlanesOutAndTheChargerWritesTheDrawingBank) {
    machine.out8(0x6A, 0x01);
    machine.out8(0xA6, 0x01);
    load_tiles(0x85, 0x11, 0x22, 0x33, 0x44);  // tile write without planes 0 and 2
    machine.memory().write8(plane1, 0);
    EXPECT_EQ(byte_of(1, 0), 0x00);
    EXPECT_EQ(byte_of(1, 1), 0x22);
    EXPECT_EQ(byte_of(1, 2), 0x00);
    EXPECT_EQ(byte_of(1, 3), 0x44);
    EXPECT_EQ(byte_of(0, 1), 0x00);
}

TEST_F(DisplayHardware, EightColourModeLeavesTheFourthPlaneToItself) {
    load_tiles(0x80, 0x11, 0x22, 0x33, 0x44);
    machine.memory().write8(plane1, 0);
    EXPECT_EQ(byte_of(0, 2), 0x33);
    EXPECT_EQ(byte_of(0, 3), 0x00);
    EXPECT_EQ(machine.memory().read8(plane3), 0xFF);
}

TEST_F(DisplayHardware, CompareReadMarksTheDotsOfTheTileColour) {
    machine.out8(0x6A, 0x01);
    set_bytes(0, 0b1100'1010, 0b1010'1010, 0b0000'1111, 0b0000'0000);
    load_tiles(0x80, 0xFF, 0x00, 0x00, 0x00);  // colour 1: plane 0 set, the others clear
    EXPECT_EQ(machine.memory().read8(plane2), 0b0100'0000);
    load_tiles(0x86, 0xFF, 0x00, 0x00, 0x00);  // planes 1 and 2 left out of the comparison
    EXPECT_EQ(machine.memory().read8(plane2), 0b1100'1010);
    load_tiles(0x8F, 0, 0, 0, 0);  // no plane compared: every dot matches
    EXPECT_EQ(machine.memory().read8(plane2), 0xFF);
}

TEST_F(DisplayHardware, AModeOutputRestartsTheTileIndexAndOffGivesPlainMemoryBack) {
    machine.out8(0x6A, 0x01);
    machine.out8(0x7C, 0x80);
    machine.out8(0x7E, 0xEE);
    machine.out8(0x7E, 0xEE);
    load_tiles(0x80, 0x01, 0x02, 0x03, 0x04);
    EXPECT_EQ(machine.display().charger().state().tiles[0], 0x01);
    EXPECT_EQ(machine.display().charger().state().tiles[1], 0x02);
    machine.out8(0x7E, 0x09);  // a fifth tile wraps to plane 0
    EXPECT_EQ(machine.display().charger().state().tiles[0], 0x09);
    machine.out16(0x7E, 0xAB07);  // a word output loads its low byte only
    EXPECT_EQ(machine.display().charger().state().tiles[1], 0x07);
    EXPECT_EQ(machine.display().charger().state().tile_index, 2);

    machine.out8(0x7C, 0x00);
    EXPECT_NE(machine.memory().page(0xB0).host, nullptr);
    machine.memory().write8(plane1, 0x5A);
    EXPECT_EQ(byte_of(0, 1), 0x5A);
    EXPECT_EQ(byte_of(0, 0), 0x00);
}

TEST_F(DisplayHardware, AnalogPaletteStartsWithTheBiosColours) {
    machine.out8(0x6A, 0x01);
    const Palette& palette = machine.display().palette();
    EXPECT_EQ(palette.levels(0), (ColourLevels{0, 0, 0}));
    EXPECT_EQ(palette.levels(1), (ColourLevels{0, 0, 7}));  // blue
    EXPECT_EQ(palette.levels(2), (ColourLevels{7, 0, 0}));  // red
    EXPECT_EQ(palette.levels(4), (ColourLevels{0, 7, 0}));  // green
    EXPECT_EQ(palette.levels(7), (ColourLevels{7, 7, 7}));
    EXPECT_EQ(palette.levels(8), (ColourLevels{4, 4, 4}));
    EXPECT_EQ(palette.levels(9), (ColourLevels{0, 0, 15}));
    EXPECT_EQ(palette.levels(14), (ColourLevels{15, 15, 0}));  // yellow
    EXPECT_EQ(palette.levels(15), (ColourLevels{15, 15, 15}));
}

TEST_F(DisplayHardware, AnalogPalettePortsSetTheNumberedEntryInFourBitLevels) {
    machine.out8(0x6A, 0x01);
    machine.out8(0xA8, 0x13);  // entry 3: the low four bits
    machine.out8(0xAA, 0x05);  // green
    machine.out8(0xAC, 0x1A);  // red, 4 bits
    machine.out8(0xAE, 0x0F);  // blue
    EXPECT_EQ(machine.display().palette().levels(3), (ColourLevels{10, 5, 15}));
    EXPECT_EQ(palette_colour(machine.display(), 3), (Rgb{170, 85, 255}));
    machine.out8(0xAA, 0x00);  // the number stays
    EXPECT_EQ(machine.display().palette().levels(3), (ColourLevels{10, 0, 15}));
}

TEST_F(DisplayHardware, EightColourModeUsesTheDigitalPalette) {
    const Palette& palette = machine.display().palette();
    EXPECT_EQ(palette.levels(2), (ColourLevels{15, 0, 0}));
    EXPECT_EQ(palette.levels(6), (ColourLevels{15, 15, 0}));
    EXPECT_EQ(palette.levels(10), palette.levels(2));  // the fourth plane does not count
    machine.out8(0xAE, 0x71);                          // entry 0 (bits 6-4) white, entry 4 (bits 2-0) blue
    EXPECT_EQ(palette.levels(0), (ColourLevels{15, 15, 15}));
    EXPECT_EQ(palette.levels(4), (ColourLevels{0, 0, 15}));
    machine.out8(0x6A, 0x01);  // the analog palette was not touched
    EXPECT_EQ(palette.levels(0), (ColourLevels{0, 0, 0}));
    EXPECT_EQ(palette.levels(4), (ColourLevels{0, 7, 0}));
}

TEST_F(DisplayHardware, ModeFlipFlopOneKeepsEachFlipFlop) {
    const ModeFlipFlops& modes = machine.display().modes();
    EXPECT_FALSE(modes.hide_odd_rasters());
    machine.out8(0x68, 0x09);
    EXPECT_TRUE(modes.hide_odd_rasters());
    machine.out8(0x68, 0x03);
    EXPECT_TRUE(modes.flip_flop_1(flip_flop_1_index::monochrome));
    EXPECT_TRUE(modes.hide_odd_rasters());
    machine.out8(0x68, 0x08);
    EXPECT_FALSE(modes.hide_odd_rasters());
    EXPECT_TRUE(modes.flip_flop_1(flip_flop_1_index::monochrome));
}

TEST_F(DisplayHardware, CrtBiosStartsAndStopsTheGraphicsAndKeepsTheStatusBit) {
    constexpr FarPtr status = FarPtr::at(0, 0x054C);
    machine.memory().write8(status, 0x05);
    bios(0x4000);
    EXPECT_TRUE(machine.display().gdc().state().shown);
    EXPECT_EQ(machine.memory().read8(status), 0x85);
    bios(0x4100);
    EXPECT_FALSE(machine.display().gdc().state().shown);
    EXPECT_EQ(machine.memory().read8(status), 0x05);
}

struct AreaCase {
    std::uint8_t ch;
    DisplayArea area;
    bool hide_odd_rasters;
    bool monochrome;
    std::uint8_t display_bank;
};

TEST_F(DisplayHardware, CrtBiosAreaFromCh) {
    const AreaCase cases[] = {
        {0x80, {0, 200}, true, false, 0},      // the service's mode: colour, bank 0, lower half
        {0x40, {16000, 200}, true, false, 0},  // "upper" half: the higher bytes
        {0xC0, {0, 400}, false, false, 0},    {0x90, {0, 200}, true, false, 1},  // bit 4: display bank 1
        {0xA0, {0, 200}, true, true, 0},                                         // bit 5: monochrome
        {0x00, {0, 400}, false, false, 0},  // no area: left as it was (the power-on area)
    };
    for (const AreaCase& c : cases) {
        Machine fresh;
        const Registers before = fresh.cpu();
        fresh.cpu().ax = 0x4200;
        fresh.cpu().cx = static_cast<std::uint16_t>(c.ch << 8);
        fresh.interrupt(0x18);
        const Display& d = fresh.display();
        EXPECT_EQ(d.gdc().state().area, c.area) << std::hex << int{c.ch};
        EXPECT_EQ(d.modes().hide_odd_rasters(), c.hide_odd_rasters) << std::hex << int{c.ch};
        EXPECT_EQ(d.modes().flip_flop_1(flip_flop_1_index::monochrome), c.monochrome) << std::hex << int{c.ch};
        EXPECT_EQ(d.gdc().state().display_bank, c.display_bank) << std::hex << int{c.ch};
        EXPECT_EQ(fresh.cpu().cx, c.ch << 8);  // nothing comes back changed
        EXPECT_EQ(fresh.cpu().sp, before.sp);
    }
}

TEST_F(DisplayHardware, OtherCrtBiosFunctionsAreAMachineFault) {
    EXPECT_THROW(bios(0x0A00), MachineFault);
}

class DisplayPicture : public DisplayHardware {
protected:
    void start_200_lines() {
        machine.out8(0x6A, 0x01);
        bios(0x4200, 0x8000);
        bios(0x4000);
    }
};

TEST_F(DisplayPicture, StoppedGraphicsShowBlack) {
    vram().plane(0, 0)[0] = 0xFF;
    machine.out8(0x6A, 0x01);
    const RgbImage picture = render_displayed_page(machine.display());
    EXPECT_EQ(picture.width, 640u);
    EXPECT_EQ(picture.height, 400u);
    EXPECT_EQ(picture.at(0, 0), (Rgb{0, 0, 0}));
}

TEST_F(DisplayPicture, TwoHundredLinesShowEachRowOnTwoRastersOrEveryOtherOne) {
    start_200_lines();
    // Row 1, dot 8: colour 9 (planes 0 and 3); row 199 dot 639: colour 2.
    vram().plane(0, 0)[80 + 1] = 0x80;
    vram().plane(0, 3)[80 + 1] = 0x80;
    vram().plane(0, 1)[199 * 80 + 79] = 0x01;
    vram().plane(0, 1)[200 * 80] = 0xFF;  // row 200 is not in the area
    RgbImage picture = render_displayed_page(machine.display());
    const Rgb bright_blue{0, 0, 255};
    const Rgb red{119, 0, 0};
    EXPECT_EQ(picture.at(8, 2), bright_blue);
    EXPECT_EQ(picture.at(8, 3), (Rgb{0, 0, 0}));  // BIOS 42h leaves the odd rasters dark
    EXPECT_EQ(picture.at(9, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(picture.at(639, 398), red);
    EXPECT_EQ(picture.at(0, 399), (Rgb{0, 0, 0}));

    machine.out8(0x68, 0x08);  // as graphics start writes it: every row doubled
    picture = render_displayed_page(machine.display());
    EXPECT_EQ(picture.at(8, 2), bright_blue);
    EXPECT_EQ(picture.at(8, 3), bright_blue);
    EXPECT_EQ(picture.at(639, 399), red);
    EXPECT_EQ(picture.at(8, 1), (Rgb{0, 0, 0}));

    machine.out8(0x68, 0x09);
    EXPECT_EQ(render_displayed_page(machine.display()).at(8, 3), (Rgb{0, 0, 0}));
}

TEST_F(DisplayPicture, TheDisplayBankAndAreaChooseTheBytesShown) {
    start_200_lines();
    machine.out8(0x68, 0x08);
    vram().plane(1, 2)[0] = 0x80;      // bank 1: colour 4 at dot 0
    vram().plane(0, 1)[16000] = 0x80;  // bank 0, byte 16000: colour 2 at dot 0
    EXPECT_EQ(render_displayed_page(machine.display()).at(0, 0), (Rgb{0, 0, 0}));
    machine.out8(0xA4, 0x01);
    EXPECT_EQ(render_displayed_page(machine.display()).at(0, 0), (Rgb{0, 119, 0}));
    machine.out8(0xA4, 0x00);
    bios(0x4200, 0x4000);  // the upper half
    EXPECT_EQ(render_displayed_page(machine.display()).at(0, 0), (Rgb{119, 0, 0}));
    bios(0x4200, 0xC000);  // 400 lines: row 200 on raster 200
    const RgbImage full = render_displayed_page(machine.display());
    EXPECT_EQ(full.at(0, 200), (Rgb{119, 0, 0}));
    EXPECT_EQ(full.at(0, 0), (Rgb{0, 0, 0}));
}

TEST_F(DisplayPicture, EightColourModeShowsThreePlanesThroughTheDigitalPalette) {
    bios(0x4200, 0xC000);
    bios(0x4000);
    vram().plane(0, 0)[0] = 0x80;
    vram().plane(0, 3)[0] = 0x80;
    EXPECT_EQ(render_displayed_page(machine.display()).at(0, 0), (Rgb{0, 0, 255}));
}

}  // namespace
}  // namespace lumo3d::pc98
