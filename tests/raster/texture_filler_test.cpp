#include "raster/texture_filler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc98/console_renderer.hpp"
#include "resident/service_environment.hpp"
#include "tests/support/frame_diff.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::Frame;
using testing::RowSpan;
using testing::ServiceMachine;

// A vertex in frame coordinates (column, row) and its texture byte pair.
struct TexturedVertex {
    int column, row;
    std::uint8_t u, v;
};

// Function 102 through interrupt 7Ah, with a frame buffer (a canary byte on either side) and
// two textures of four expanded-memory pages each: logical pages 0-3 and 4-7 of handle 1.
class TextureFiller : public ::testing::Test {
protected:
    static constexpr std::uint8_t canary = 0xA5;

    TextureFiller() {
        const FarPtr room = service.allocate(64000 + 32);
        frame = room + 16;
        service.write8(room + 15, canary);
        service.write8(frame + 64000, canary);
        handle = service.call_expanded_memory(0x4300, 8).dx;
        window = FarPtr::at(service.call_expanded_memory(0x4100).bx, 0);
        const FarPtr environment = service.allocate(service_environment::size);
        service.write_far(environment + service_environment::frame_buffer, frame);
        service.write_far(environment + service_environment::texture_window, window);
        service.write16(environment + service_environment::texture_handle, handle);
        service.client().set_environment(environment);
        descriptor = service.allocate(6);
        polygon = service.allocate(6 + 4 * 16);
        tex_coords = service.allocate(3 + 2 * 16);
    }

    // The 64 KB of the texture at logical pages first .. first + 3, written through the frame.
    void load_texture(std::uint16_t first, const std::function<std::uint8_t(std::uint32_t offset)>& texel) {
        for (std::uint8_t physical = 0; physical < 4; ++physical) {
            EXPECT_EQ(service
                          .call_expanded_memory(static_cast<std::uint16_t>(0x4400 | physical),
                                                static_cast<std::uint16_t>(first + physical), handle)
                          .ah(),
                      0);
        }
        std::vector<std::uint8_t> bytes(0x10000);
        for (std::uint32_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = texel(i);
        }
        service.write_block(window, bytes);
    }

    // Frame coordinates become drawing coordinates that the filler maps back exactly.
    void fill(const std::vector<TexturedVertex>& vertices, std::int16_t row_length_minus_one = 255,
              std::uint16_t first_page = 0) {
        service.write16(descriptor, static_cast<std::uint16_t>(row_length_minus_one));
        service.write16(descriptor + 4, first_page);
        service.write16(polygon + 4, static_cast<std::uint16_t>(vertices.size()));
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            const std::uint32_t at = static_cast<std::uint32_t>(6 + 4 * k);
            service.write16(polygon + at, static_cast<std::uint16_t>(2 * vertices[k].column - 320));
            service.write16(polygon + at + 2, static_cast<std::uint16_t>(200 - 2 * vertices[k].row));
            service.write8(tex_coords + static_cast<std::uint32_t>(3 + 2 * k), vertices[k].u);
            service.write8(tex_coords + static_cast<std::uint32_t>(4 + 2 * k), vertices[k].v);
        }
        call_102();
    }
    void call_102() {
        service.write_far(ServiceMachine::block_memory, descriptor);
        service.write_far(ServiceMachine::block_memory + 4, polygon);
        service.write_far(ServiceMachine::block_memory + 8, tex_coords);
        service.call(102, ServiceMachine::block_memory);
    }
    Frame frame_bytes() const { return service.read_block(frame, 64000); }
    bool canaries_intact() const {
        return service.read8(frame + 0xFFFF) == canary && service.read8(frame + 64000) == canary;
    }
    std::string console_text() const {
        const std::vector<std::uint8_t> bytes = service.console_bytes();
        pc98::ConsoleRenderer renderer(pc98::ColorMode::never);
        return renderer.feed(bytes) + renderer.finish();
    }

    ServiceMachine service;
    FarPtr frame, window, descriptor, polygon, tex_coords;
    std::uint16_t handle = 0;
};

// Texel = its column + 1 in rows of 256, whatever the row.
std::uint8_t column_plus_one(std::uint32_t offset) {
    return static_cast<std::uint8_t>((offset & 0xFF) + 1);
}

// Rows `first_row` .. `last_row`, columns `first` .. `last`, each pixel `texel(column)`.
Frame rectangle(int first_row, int last_row, int first, int last, const std::function<std::uint8_t(int)>& texel) {
    Frame f = testing::blank_frame();
    for (int y = first_row; y <= last_row; ++y) {
        for (int x = first; x <= last; ++x) {
            f[static_cast<std::size_t>(y * 320 + x)] = texel(x);
        }
    }
    return f;
}

TEST_F(TextureFiller, ASpanCutAtColumnZeroStartsWithItsTextureAdvanced) {
    // XL = -5 to XR = 10 with du = 8192: column 0 shows texel column 5.
    load_texture(0, column_plus_one);
    fill({{-5, 10, 0, 0}, {-5, 20, 0, 0}, {10, 20, 15, 0}, {10, 10, 15, 0}});
    EXPECT_TRUE(testing::frames_match(rectangle(10, 20, 0, 10, [](int x) { return x + 5 + 1; }), frame_bytes()));
}

TEST_F(TextureFiller, ASpanDrawnLeftwardPastColumn319StartsThereWithItsTextureTakenBack) {
    // XL = 330 down to XR = 300: column 319 shows u reduced by 11 du, texel column 19.
    load_texture(0, column_plus_one);
    fill({{330, 10, 30, 0}, {330, 20, 30, 0}, {300, 20, 0, 0}, {300, 10, 0, 0}});
    EXPECT_TRUE(testing::frames_match(rectangle(10, 20, 300, 319, [](int x) { return x - 300 + 1; }), frame_bytes()));
    EXPECT_TRUE(canaries_intact());
}

TEST_F(TextureFiller, TheFrameEdgesMapAndClipAsTheyShould) {
    // x = -321 maps to column 0 and x = 320 to column 320 (cut); y = 200 to row 0 and
    // y = -200 to row 200 (cut): exactly the whole frame.
    load_texture(0, [](std::uint32_t) { return std::uint8_t{7}; });
    service.write16(descriptor, 255);
    service.write16(descriptor + 4, 0);
    service.write16(polygon + 4, 4);
    service.write_words(polygon + 6, std::vector<std::int16_t>{-321, 200, 320, 200, 320, -200, -321, -200});
    call_102();
    EXPECT_TRUE(testing::frames_match(rectangle(0, 199, 0, 319, [](int) { return 7; }), frame_bytes()));
    EXPECT_TRUE(canaries_intact());
    // The record now holds the frame coordinates.
    EXPECT_EQ(service.read_words(polygon + 6, 8), (std::vector<std::int16_t>{0, 0, 320, 0, 320, 200, 0, 200}));
}

TEST_F(TextureFiller, APolygonOutsideTheFrameIsConvertedButNeitherMappedNorDrawn) {
    load_texture(0, [](std::uint32_t) { return std::uint8_t{7}; });
    service.write16(polygon + 4, 3);
    service.write_words(polygon + 6, std::vector<std::int16_t>{-400, 0, -350, 0, -350, -50});
    service.start_trace();
    call_102();
    EXPECT_EQ(service.read_words(polygon + 6, 6), (std::vector<std::int16_t>{-40, 100, -15, 100, -15, 125}));
    EXPECT_TRUE(service.trace().empty());  // no page was mapped
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), frame_bytes()));
}

TEST_F(TextureFiller, DegenerateShapesDrawNothing) {
    load_texture(0, [](std::uint32_t) { return std::uint8_t{7}; });
    // Only one column wide: the two crossings of every row meet.
    fill({{50, 10, 0, 0}, {50, 20, 0, 0}, {50, 20, 0, 0}, {50, 10, 0, 0}});
    // Every vertex on one row: all edges horizontal.
    fill({{10, 30, 0, 0}, {90, 30, 0, 0}, {40, 30, 0, 0}});
    fill({});
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), frame_bytes()));
}

TEST_F(TextureFiller, TexelRowsAreRowLengthBytesApart) {
    // Every vertex at (u, v) = (3, 2): every pixel is the texel at 2 * row length + 3.
    load_texture(0, [](std::uint32_t offset) {
        return static_cast<std::uint8_t>(offset == 2 * 256 + 3 ? 0x51 : offset == 2 * 128 + 3 ? 0x52 : 0x01);
    });
    const std::vector<TexturedVertex> square{{100, 50, 3, 2}, {110, 50, 3, 2}, {110, 60, 3, 2}, {100, 60, 3, 2}};
    fill(square, 255);
    EXPECT_EQ(frame_bytes()[55 * 320 + 105], 0x51);
    fill(square, 127);
    EXPECT_EQ(frame_bytes()[55 * 320 + 105], 0x52);
}

TEST_F(TextureFiller, ATriangleWithAHorizontalEdgeDrawsThatEdgesRow) {
    // The horizontal edge on row 40 is skipped; the two other edges both cover row 40.
    load_texture(0, [](std::uint32_t) { return std::uint8_t{9}; });
    fill({{100, 40, 0, 0}, {140, 40, 0, 0}, {120, 60, 0, 0}});
    const Frame f = frame_bytes();
    EXPECT_EQ(f[40 * 320 + 100], 9);
    EXPECT_EQ(f[40 * 320 + 139], 9);
    EXPECT_EQ(f[39 * 320 + 120], 0);
    EXPECT_EQ(f[59 * 320 + 120], 9);
}

TEST_F(TextureFiller, EachPolygonMapsItsFourPagesAgain) {
    load_texture(4, [](std::uint32_t) { return std::uint8_t{4}; });
    load_texture(0, [](std::uint32_t) { return std::uint8_t{3}; });
    service.start_trace();
    fill({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, 255, 4);
    fill({{20, 0, 0, 0}, {30, 0, 0, 0}, {30, 10, 0, 0}, {20, 10, 0, 0}}, 255, 0);
    EXPECT_EQ(service.trace_lines(), (std::vector<std::string>{
                                         "int 67 ax=4400 bx=0004 cx=0000 dx=0001",
                                         "int 67 ax=4401 bx=0005 cx=0000 dx=0001",
                                         "int 67 ax=4402 bx=0006 cx=0000 dx=0001",
                                         "int 67 ax=4403 bx=0007 cx=0000 dx=0001",
                                         "int 67 ax=4400 bx=0000 cx=0000 dx=0001",
                                         "int 67 ax=4401 bx=0001 cx=0000 dx=0001",
                                         "int 67 ax=4402 bx=0002 cx=0000 dx=0001",
                                         "int 67 ax=4403 bx=0003 cx=0000 dx=0001",
                                     }));
    const Frame f = frame_bytes();
    EXPECT_EQ(f[5 * 320 + 5], 4);
    EXPECT_EQ(f[5 * 320 + 25], 3);
}

TEST_F(TextureFiller, AFailedMappingIsReportedOncePerPageAndTheRestStillDraws) {
    load_texture(4, [](std::uint32_t) { return std::uint8_t{4}; });
    // Page 7 is the handle's last: pages 8, 9 and 10 fail with 8Ah; page 7 shows at 0 to 16 KB.
    fill({{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}}, 255, 7);
    const std::string line = "\aＥＭＳエラーです。エラーコードは8a。\a\r\n";
    EXPECT_EQ(console_text(), line + line + line);
    EXPECT_EQ(frame_bytes()[5 * 320 + 5], 4);
}

TEST_F(TextureFiller, MoreVerticesThanTheEdgeTableHoldsDrawNothingAndLeaveTheRecord) {
    load_texture(0, [](std::uint32_t) { return std::uint8_t{7}; });
    // Fourteen vertices fit: a 14-gon around (160, 100).
    const int ring[14][2] = {{160, 60},  {178, 64},  {192, 74},  {200, 90},  {200, 110}, {192, 126}, {178, 136},
                             {160, 140}, {142, 136}, {128, 126}, {120, 110}, {120, 90},  {128, 74},  {142, 64}};
    std::vector<TexturedVertex> polygon14;
    for (const auto& v : ring) {
        polygon14.push_back({v[0], v[1], 0, 0});
    }
    fill(polygon14);
    EXPECT_EQ(frame_bytes()[100 * 320 + 160], 7);

    std::vector<TexturedVertex> polygon15 = polygon14;
    polygon15.insert(polygon15.begin() + 1, TexturedVertex{170, 61, 0, 0});
    service.fill(frame, 64000, 0);
    fill(polygon15);
    EXPECT_TRUE(testing::frames_match(testing::blank_frame(), frame_bytes()));
    EXPECT_EQ(service.read16(polygon + 6), static_cast<std::uint16_t>(2 * 160 - 320));  // not converted
}

// A polygon and a texture coordinate list running past offset FFFFh, a vertex's y and a vertex's
// v on the offset itself: they wrap within their segments, draw what the same records inside
// their segments draw, and the vertices written back land in the wrapped places.
TEST_F(TextureFiller, RecordsRunningPastTheirSegmentsEndWrapWithinThem) {
    load_texture(0, [](std::uint32_t offset) { return static_cast<std::uint8_t>(offset % 251 + 1); });
    const std::vector<TexturedVertex> vs = {{30, 20, 0, 0}, {290, -30, 200, 40}, {120, 180, 90, 250}};
    fill(vs, 255);
    const Frame inside = frame_bytes();

    // Two segments of their own: the polygon in the first, the lists in the second.
    const FarPtr room = service.allocate(0x20000 + 16);
    const std::uint16_t segment = static_cast<std::uint16_t>(room.segment + (room.offset + 15) / 16);
    const FarPtr wrapped_polygon = FarPtr::at(segment, 0xFFF3);  // vertex 1's y on FFFFh
    const std::uint16_t list_segment = static_cast<std::uint16_t>(segment + 0x1000);
    const FarPtr whole_list = FarPtr::at(list_segment, 0x7FFA);
    const FarPtr wrapped_list = FarPtr::at(list_segment, 0xFFFA);  // vertex 1's u on FFFFh
    const auto write16 = [this](FarPtr at, std::uint16_t value) {
        service.write8(at, static_cast<std::uint8_t>(value));
        service.write8(at + 1, static_cast<std::uint8_t>(value >> 8));
    };
    const auto read16 = [this](FarPtr at) {
        return static_cast<std::uint16_t>(service.read8(at) | service.read8(at + 1) << 8);
    };
    for (const FarPtr list : {whole_list, wrapped_list}) {
        write16(wrapped_polygon + 4, static_cast<std::uint16_t>(vs.size()));
        for (std::size_t k = 0; k < vs.size(); ++k) {
            const std::uint32_t at = static_cast<std::uint32_t>(6 + 4 * k);
            write16(wrapped_polygon + at, static_cast<std::uint16_t>(2 * vs[k].column - 320));
            write16(wrapped_polygon + at + 2, static_cast<std::uint16_t>(200 - 2 * vs[k].row));
            service.write8(list + static_cast<std::uint32_t>(3 + 2 * k), vs[k].u);
            service.write8(list + static_cast<std::uint32_t>(4 + 2 * k), vs[k].v);
        }
        service.call(101);
        polygon = wrapped_polygon;
        tex_coords = list;
        call_102();
        EXPECT_TRUE(testing::frames_match(inside, frame_bytes()));
        EXPECT_EQ(read16(wrapped_polygon + 6 + 4 + 2), 0xFFE2);  // vertex 1's row, -30, across FFFFh
        EXPECT_EQ(read16(wrapped_polygon + 6 + 8), 120);         // vertex 2's column, at 0001h
    }
}

TEST_F(TextureFiller, NearTheSixteenBitLimitsTheFrameCoordinatesAreExact) {
    // (x + 320) / 2 and (200 - y) / 2 of +-32767 leave the 16-bit range; formed wider, the
    // whole field covers the whole frame.
    load_texture(0, [](std::uint32_t) { return std::uint8_t{6}; });
    service.write16(polygon + 4, 4);
    service.write_words(polygon + 6,
                        std::vector<std::int16_t>{-32767, 32767, 32767, 32767, 32767, -32767, -32767, -32767});
    call_102();
    EXPECT_TRUE(testing::frames_match(rectangle(0, 199, 0, 319, [](int) { return 6; }), frame_bytes()));
    EXPECT_EQ(service.read_words(polygon + 6, 4), (std::vector<std::int16_t>{-16223, -16283, 16543, -16283}));
}

TEST_F(TextureFiller, AShallowEdgeWhoseCrossingPasses32767StillDrawsItsRows) {
    // The edge from (-16000, 50) to (16000, 57) has slope 1: on rows 56 and 57 its crossing lies
    // at 33152 and 41344, right of the frame, so those rows run full width. As 16-bit sums the
    // crossings wrap to the far left and the rows would be lost.
    load_texture(0, [](std::uint32_t) { return std::uint8_t{2}; });
    fill({{-16000, 50, 0, 0}, {16000, 57, 0, 0}, {100, 199, 0, 0}});
    const Frame f = frame_bytes();
    Frame top_rows = testing::blank_frame();
    std::copy(f.begin() + 50 * 320, f.begin() + 58 * 320, top_rows.begin() + 50 * 320);
    EXPECT_TRUE(testing::frames_match(rectangle(52, 57, 0, 319, [](int) { return 2; }), top_rows));
}

// The frame the filler's definition gives for vertices in frame coordinates, every division of
// every row made as it is written (the filler steps its crossings from row to row instead).
Frame defined_frame(const std::vector<TexturedVertex>& vs, std::int32_t row_length,
                    const std::function<std::uint8_t(std::uint32_t offset)>& texel) {
    struct Entry {
        int first, last;
        std::int32_t xs, ys, xe, ye, us, vs, ue, ve;
    };
    const int n = static_cast<int>(vs.size());
    const auto at = [&vs](int k) -> const TexturedVertex& { return vs[static_cast<std::size_t>(k)]; };
    const auto any = [&vs](const std::function<bool(const TexturedVertex&)>& test) {
        return std::any_of(vs.begin(), vs.end(), test);
    };
    if (!any([](const TexturedVertex& v) { return v.column >= 0; }) ||
        !any([](const TexturedVertex& v) { return v.column <= 319; }) ||
        !any([](const TexturedVertex& v) { return v.row >= 0; }) ||
        !any([](const TexturedVertex& v) { return v.row <= 199; })) {
        return testing::blank_frame();  // no vertex on one side of the frame's: not drawn at all
    }
    int d =
        at(n - 1).row != at(0).row ? (at(n - 1).row < at(0).row ? 1 : -1) : (at(n - 2).row < at(n - 1).row ? 1 : -1);
    std::vector<Entry> entries;
    for (int i = 0; i < n; ++i) {
        const int j = i == n - 1 ? 0 : i + 1;
        if (at(i).row == at(j).row) {
            continue;
        }
        Entry e{at(i).row, at(j).row, at(i).column, at(i).row, at(j).column,
                at(j).row, at(i).u,   at(i).v,      at(j).u,   at(j).v};
        if (e.first > e.last) {
            e.first -= d == -1 ? 1 : 0;
            std::swap(e.first, e.last);
            d = -1;
        } else {
            e.first += d == 1 ? 1 : 0;
            d = 1;
        }
        entries.push_back(e);
    }
    int top = 399, bottom = 0;
    for (const Entry& e : entries) {
        top = std::min(top, e.first);
        bottom = std::max(bottom, e.last);
    }
    Frame f = testing::blank_frame();
    for (int y = std::max(top, 0); y <= std::min(bottom, 199); ++y) {
        std::vector<const Entry*> active;
        for (const Entry& e : entries) {
            if (e.first <= y && y <= e.last && active.size() < 2) {
                active.push_back(&e);
            }
        }
        if (active.size() < 2) {
            continue;
        }
        std::int32_t x[2], u[2], v[2];
        for (int k = 0; k < 2; ++k) {
            const Entry& e = *active[static_cast<std::size_t>(k)];
            const std::int32_t t = (y - e.ys) * 8192 / (e.ye - e.ys);
            const std::int32_t slope =
                e.xe == e.xs ? (e.ye > e.ys ? 262144000 : -262144000) : (e.ye - e.ys) * 8192 / (e.xe - e.xs);
            x[k] = slope == 0 ? (y > e.ys ? 32000 : -32000) : e.xs + (y - e.ys) * 8192 / slope;
            u[k] = e.us * 8192 + (e.ue - e.us) * t;
            v[k] = e.vs * 8192 + (e.ve - e.vs) * t;
        }
        if (x[0] == x[1]) {
            continue;
        }
        const std::int32_t du = (u[1] - u[0]) / (x[1] - x[0]), dv = (v[1] - v[0]) / (x[1] - x[0]);
        std::int32_t uu = u[0], vv = v[0], from = x[0], to = x[1];
        const int step = from < to ? 1 : -1;
        if (step > 0 ? (to < 0 || from > 319) : (from < 0 || to > 319)) {
            continue;
        }
        if (step > 0 && from < 0) {
            uu += du * -from, vv += dv * -from, from = 0;
        }
        if (step < 0 && from > 319) {
            uu -= du * (from - 319), vv -= dv * (from - 319), from = 319;
        }
        to = step > 0 ? std::min(to, 319) : std::max(to, 0);
        for (std::int32_t c = from; step > 0 ? c <= to : c >= to; c += step) {
            const std::uint32_t offset = static_cast<std::uint32_t>((vv >> 13) * row_length + (uu >> 13)) & 0xFFFF;
            f[static_cast<std::size_t>(y * 320 + c)] = texel(offset);
            step > 0 ? (uu += du, vv += dv) : (uu -= du, vv -= dv);
        }
    }
    return f;
}

// Random triangles and quadrilaterals, some reaching past the frame's sides or far beyond, some
// steep, some shallow, drawn with rows of different lengths: every pixel as the definition's
// own divisions of each row place it.
TEST_F(TextureFiller, SteppedCrossingsDrawWhatTheDivisionsOfEachRowDraw) {
    const auto texel = [](std::uint32_t offset) { return static_cast<std::uint8_t>(1 + (offset * 2654435761u >> 27)); };
    load_texture(0, texel);
    std::uint32_t state = 12345;
    const auto random = [&state](int low, int high) {
        state = state * 1664525u + 1013904223u;
        return low + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
    };
    for (int round = 0; round < 300; ++round) {
        const bool far = round % 5 == 0;
        std::vector<TexturedVertex> vs;
        const int corners = round % 2 == 0 ? 3 : 4;
        const int cx = random(-100, 420), cy = random(-50, 250);
        for (int k = 0; k < corners; ++k) {
            // Around a centre, in order, so that the outline stays convex.
            const double angle = 6.2831853 * (k + random(0, 40) / 100.0) / corners;
            const int radius = far ? random(100, 3000) : random(2, 90);
            vs.push_back({cx + static_cast<int>(radius * std::cos(angle)),
                          cy + static_cast<int>(radius * std::sin(angle)), static_cast<std::uint8_t>(random(0, 255)),
                          static_cast<std::uint8_t>(random(0, 255))});
        }
        const std::int16_t row_length_minus_one =
            std::array<std::int16_t, 4>{255, 127, 63, 99}[static_cast<std::size_t>(round % 4)];
        service.call(101);
        fill(vs, row_length_minus_one);
        ASSERT_TRUE(testing::frames_match(defined_frame(vs, row_length_minus_one + 1, texel), frame_bytes()))
            << "round " << round;
    }
}

// Outlines of any shape: vertices in no order, crossing edges, rows shared by several vertices
// (horizontal edges), edges a few rows high and far wide (zero slopes), so that entries start and
// end inside one another's rows and a third entry takes a row from the first two: every pixel
// still as the definition places it.
TEST_F(TextureFiller, OutlinesOfAnyShapeDrawWhatTheDivisionsOfEachRowDraw) {
    const auto texel = [](std::uint32_t offset) { return static_cast<std::uint8_t>(1 + (offset * 2246822519u >> 26)); };
    load_texture(0, texel);
    std::uint32_t state = 777;
    const auto random = [&state](int low, int high) {
        state = state * 1664525u + 1013904223u;
        return low + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<TexturedVertex> vs;
        const int corners = random(3, 9);
        const bool few_rows = round % 3 == 0;
        for (int k = 0; k < corners; ++k) {
            const int row = few_rows ? 60 + (1 + round % 2) * random(0, 3) : random(-40, 240);
            const int column = round % 7 == 0 ? random(-16000, 16000) : random(-60, 380);
            vs.push_back(
                {column, row, static_cast<std::uint8_t>(random(0, 255)), static_cast<std::uint8_t>(random(0, 255))});
        }
        const std::int16_t row_length_minus_one =
            std::array<std::int16_t, 3>{255, 63, 199}[static_cast<std::size_t>(round % 3)];
        service.call(101);
        fill(vs, row_length_minus_one);
        std::string outline;
        for (const TexturedVertex& v : vs) {
            outline += " (" + std::to_string(v.column) + ", " + std::to_string(v.row) + ")";
        }
        ASSERT_TRUE(testing::frames_match(defined_frame(vs, row_length_minus_one + 1, texel), frame_bytes()))
            << "round " << round << ":" << outline;
    }
}

TEST_F(TextureFiller, ANullFrameBufferDrawsNothing) {
    load_texture(0, [](std::uint32_t) { return std::uint8_t{7}; });
    const FarPtr environment = service.allocate(service_environment::size);
    service.write_far(environment + service_environment::texture_window, window);
    service.write16(environment + service_environment::texture_handle, handle);
    service.client().set_environment(environment);
    const std::vector<std::uint8_t> vectors = service.read_block(FarPtr::at(0, 0), 0x400);
    fill({{0, 0, 0, 0}, {319, 0, 0, 0}, {319, 199, 0, 0}, {0, 199, 0, 0}});
    EXPECT_EQ(service.read_block(FarPtr::at(0, 0), 0x400), vectors);
}

}  // namespace
}  // namespace lumo3d
