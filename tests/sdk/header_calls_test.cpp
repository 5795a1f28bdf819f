// The calls of sdk/lumo3d.h: each lays out the block the service reads for its function, and
// they work against both residents.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/service_client.hpp"
#include "resident/service_functions.hpp"
#include "tests/sdk/sdk_bridge.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d::testing {
namespace {

using pc98::FarPtr;

// A target that keeps the bytes the service client writes into its block, and its call.
class BlockRecorder final : public client::ServiceTarget {
public:
    void write16(FarPtr at, std::uint16_t value) override { put(at, value, 2); }
    void write32(FarPtr at, std::uint32_t value) override { put(at, value, 4); }
    void write_far(FarPtr at, FarPtr value) override { put(at, sdk_far(value), 4); }
    void call(std::uint16_t function, FarPtr) override {
        SdkCall made{function, {}};
        for (const auto& [offset, byte] : m_bytes) {
            made.block.resize(std::max<std::size_t>(made.block.size(), offset + 1u));
            made.block[offset] = byte;
        }
        m_calls.push_back(made);
        m_bytes.clear();
    }
    const std::vector<SdkCall>& calls() const { return m_calls; }

private:
    void put(FarPtr at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            m_bytes[static_cast<std::uint16_t>(at.offset - block.offset + i)] =
                static_cast<std::uint8_t>(value >> (8 * i));
        }
    }

public:
    static constexpr FarPtr block = FarPtr::at(0x2000, 0);

private:
    std::map<std::uint16_t, std::uint8_t> m_bytes;
    std::vector<SdkCall> m_calls;
};

std::string describe(const SdkCall& call) {
    std::string text = "function " + std::to_string(call.function) + ":";
    for (const std::uint8_t b : call.block) {
        constexpr char digits[] = "0123456789ABCDEF";
        text += ' ';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

constexpr lumo3d_far a = 0x12345678u, b = 0x9ABCDEF0u, c = 0x0F1E2D3Cu;
constexpr FarPtr fa = FarPtr::at(0x1234, 0x5678), fb = FarPtr::at(0x9ABC, 0xDEF0), fc = FarPtr::at(0x0F1E, 0x2D3C);

struct SameBlockCase {
    std::string name;
    std::function<void()> header;
    std::function<void(client::ServiceClient&)> client;
};

// The service client lays out the block of every function it has as the service reads it
// (its own tests show that); the header's call must make the same call with the same bytes.
TEST(SdkCalls, LayOutTheBlocksTheServiceClientDoes) {
    using client::Angles;
    const std::vector<SameBlockCase> cases = {
        {"render_scene", [] { lumo3d_render_scene(a); }, [](auto& s) { s.render_scene(fa); }},
        {"rotate_vector_euler", [] { lumo3d_rotate_vector_euler(a, b, 1, -2, 300); },
         [](auto& s) {
             s.rotate_vector_euler(fa, fb, Angles{1, -2, 300});
         }},
        {"rotate_long_vector_euler", [] { lumo3d_rotate_long_vector_euler(a, b, -1, 2, -300); },
         [](auto& s) {
             s.rotate_long_vector_euler(fa, fb, Angles{-1, 2, -300});
         }},
        {"transform_vector", [] { lumo3d_transform_vector(a, b, c); }, [](auto& s) { s.transform_vector(fa, fb, fc); }},
        {"transform_long_vector", [] { lumo3d_transform_long_vector(a, b, c); },
         [](auto& s) { s.transform_long_vector(fa, fb, fc); }},
        {"rotate_vector_about_axis", [] { lumo3d_rotate_vector_about_axis(a, b, c, -45); },
         [](auto& s) { s.rotate_vector_about_axis(fa, fb, fc, -45); }},
        {"set_polygon_filler", [] { lumo3d_set_polygon_filler(a); }, [](auto& s) { s.set_polygon_filler(a); }},
        {"set_reference_direction", [] { lumo3d_set_reference_direction(a); },
         [](auto& s) { s.set_reference_direction(fa); }},
        {"set_depth_limits", [] { lumo3d_set_depth_limits(-7, 123456789); },
         [](auto& s) { s.set_depth_limits(-7, 123456789); }},
        {"set_drawing_mode", [] { lumo3d_set_drawing_mode(3); }, [](auto& s) { s.set_drawing_mode(3); }},
        {"make_direction", [] { lumo3d_make_direction(a, 10, 20, 30); },
         [](auto& s) {
             s.make_direction(fa, Angles{10, 20, 30});
         }},
        {"make_rotation_matrix", [] { lumo3d_make_rotation_matrix(a, -10, -20, -30); },
         [](auto& s) {
             s.make_rotation_matrix(fa, Angles{-10, -20, -30});
         }},
        {"set_environment", [] { lumo3d_set_environment(a); }, [](auto& s) { s.set_environment(fa); }},
        {"fill_flat_polygon", [] { lumo3d_fill_flat_polygon(a, b); }, [](auto& s) { s.fill_flat_polygon(fa, fb); }},
        {"invert_matrix", [] { lumo3d_invert_matrix(a, b); }, [](auto& s) { s.invert_matrix(fa, fb); }},
        {"normalize_vector", [] { lumo3d_normalize_vector(a, b); }, [](auto& s) { s.normalize_vector(fa, fb); }},
        {"orthonormalize_matrix", [] { lumo3d_orthonormalize_matrix(a, b, 2); },
         [](auto& s) { s.orthonormalize_matrix(fa, fb, 2); }},
        {"set_projection", [] { lumo3d_set_projection(256, -512); }, [](auto& s) { s.set_projection(256, -512); }},
        {"set_outline_list", [] { lumo3d_set_outline_list(a); }, [](auto& s) { s.set_outline_list(fa); }},
        {"transform_scene_camera", [] { lumo3d_transform_scene_camera(a); },
         [](auto& s) { s.transform_scene_camera(fa); }},
        {"transform_from_node", [] { lumo3d_transform_from_node(a); }, [](auto& s) { s.transform_from_node(fa); }},
        {"transform_scene_two_stage", [] { lumo3d_transform_scene_two_stage(a); },
         [](auto& s) { s.transform_scene_two_stage(fa); }},
        {"draw_model", [] { lumo3d_draw_model(a); }, [](auto& s) { s.draw_model(fa); }},
        {"draw_node", [] { lumo3d_draw_node(a); }, [](auto& s) { s.draw_node(fa); }},
        {"rotate_vector_pair_about_axis", [] { lumo3d_rotate_vector_pair_about_axis(a, b, c, 90); },
         [](auto& s) { s.rotate_vector_pair_about_axis(fa, fb, fc, 90); }},
        {"fill_textured_polygon", [] { lumo3d_fill_textured_polygon(a, b, c); },
         [](auto& s) { s.fill_textured_polygon(fa, fb, fc); }},
    };
    for (const SameBlockCase& one : cases) {
        SdkRecorder header;
        one.header();
        BlockRecorder target;
        client::ServiceClient client(target, BlockRecorder::block);
        one.client(client);
        ASSERT_EQ(header.calls().size(), 1u) << one.name;
        ASSERT_EQ(target.calls().size(), 1u) << one.name;
        EXPECT_EQ(describe(header.calls()[0]), describe(target.calls()[0])) << one.name;
    }
}

struct WordsCase {
    std::string name;
    std::function<void()> header;
    ServiceFunction function;
    std::vector<std::uint16_t> words;  // the block, as the function's fields lie in it
};

// The display functions and those without a block, which the service client does not have.
TEST(SdkCalls, LayOutTheDisplayBlocksWordByWord) {
    static const lumo3d_u16 tiles[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    const std::vector<WordsCase> cases = {
        {"start_graphics", [] { lumo3d_start_graphics(); }, ServiceFunction::start_graphics, {}},
        {"clear_planes", [] { lumo3d_clear_planes(); }, ServiceFunction::clear_planes, {}},
        {"set_draw_page", [] { lumo3d_set_draw_page(1); }, ServiceFunction::set_draw_page, {1}},
        {"set_display_page", [] { lumo3d_set_display_page(0xFF); }, ServiceFunction::set_display_page, {0xFF}},
        {"set_palette_entry",
         [] { lumo3d_set_palette_entry(5, 1, 2, 3); },
         ServiceFunction::set_palette_entry,
         {5, 1, 2, 3}},
        {"set_clip_window",
         [] { lumo3d_set_clip_window(-1, -2, 3, 4); },
         ServiceFunction::set_clip_window,
         {0xFFFF, 0xFFFE, 3, 4}},
        {"stop_graphics", [] { lumo3d_stop_graphics(); }, ServiceFunction::stop_graphics, {}},
        {"plot_plane_point", [] { lumo3d_plot_plane_point(-5, 6); }, ServiceFunction::plot_plane_point, {0xFFFB, 6}},
        {"draw_plane_line_tiled",
         [] { lumo3d_draw_plane_line_tiled(1, 2, 3, 4, tiles); },
         ServiceFunction::draw_plane_line_tiled,
         {1, 2, 3, 4, 0x1111, 0x2222, 0x3333, 0x4444}},
        {"set_span_pattern", [] { lumo3d_set_span_pattern(0xA5A5); }, ServiceFunction::set_span_pattern, {0xA5A5}},
        {"fill_plane_rectangle",
         [] { lumo3d_fill_plane_rectangle(1, 2, 3, 4, a); },
         ServiceFunction::fill_plane_rectangle,
         {1, 2, 3, 4, 0x5678, 0x1234}},
        {"fill_plane_gradient",
         [] { lumo3d_fill_plane_gradient(a, b); },
         ServiceFunction::fill_plane_gradient,
         {0x5678, 0x1234, 0xDEF0, 0x9ABC}},
        {"transfer_frame", [] { lumo3d_transfer_frame(); }, ServiceFunction::transfer_frame, {}},
        {"clear_frame", [] { lumo3d_clear_frame(); }, ServiceFunction::clear_frame, {}},
    };
    for (const WordsCase& one : cases) {
        SdkRecorder header;
        one.header();
        SdkCall expected{function_number(one.function), {}};
        for (const std::uint16_t w : one.words) {
            expected.block.push_back(static_cast<std::uint8_t>(w));
            expected.block.push_back(static_cast<std::uint8_t>(w >> 8));
        }
        ASSERT_EQ(header.calls().size(), 1u) << one.name;
        EXPECT_EQ(describe(header.calls()[0]), describe(expected)) << one.name;
    }
}

class SdkOnBothResidents : public ::testing::Test {
protected:
    ServiceMachine service;
    SdkOnService sdk{service};
};

TEST_F(SdkOnBothResidents, CallsLeaveTheirResultsWhereThePointersLead) {
    const FarPtr v = service.allocate(6), m = service.allocate(18), out = service.allocate(6);
    service.write_words(v, std::vector<std::int16_t>{3, 4, 0});
    lumo3d_normalize_vector(sdk_far(v), sdk_far(out));
    EXPECT_EQ(service.read_words(out, 3), (std::vector<std::int16_t>{614, 819, 0}));

    service.set_standard_environment();  // the rotations by angle use its sine and cosine tables
    lumo3d_make_rotation_matrix(sdk_far(m), 0, 0, 90);
    lumo3d_transform_vector(sdk_far(v), sdk_far(out), sdk_far(m));
    EXPECT_EQ(service.read_words(out, 3), (std::vector<std::int16_t>{4, -3, 0}));

    Vector3 near_copy{};
    lumo3d_far_read(&near_copy, sdk_far(out), sizeof near_copy);
    EXPECT_EQ(near_copy.x, 4);
    EXPECT_EQ(near_copy.y, -3);
}

TEST_F(SdkOnBothResidents, FindsTheResidentsIdentifierOnlyBehindItsVector) {
    EXPECT_EQ(far_of(lumo3d_find_resident()), service.resident_data());
    service.machine().set_vector(LUMO3D_SERVICE_VECTOR, ServiceMachine::client_memory);
    EXPECT_EQ(lumo3d_find_resident(), 0u);
}

}  // namespace
}  // namespace lumo3d::testing
