// Before the first function 13 the environment pointers in the state are null: an operation
// that needs the tables or the work buffers does nothing then, rather than read or write
// through a null pointer (which would reach the interrupt vector table).

#include <gtest/gtest.h>

#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

struct Case {
    const char* name;
    std::uint16_t function;
    std::vector<std::uint16_t> block_words;  // far pointers as offset, segment
};

TEST(WithoutEnvironment, OperationsThatNeedItLeaveAllMemoryAsItWas) {
    // Two vectors and a matrix at 3000:0000, 3000:0010 and 3000:0020; angles that need tables.
    const std::vector<Case> cases = {
        {"rotate_vector_euler", 2, {0x0000, 0x3000, 0x0010, 0x3000, 30, 45, 60}},
        {"rotate_long_vector_euler", 3, {0x0000, 0x3000, 0x0010, 0x3000, 30, 45, 60}},
        {"rotate_vector_about_axis", 6, {0x0000, 0x3000, 0x0010, 0x3000, 0x0020, 0x3000, 90}},
        {"rotate_vector_pair_about_axis", 74, {0x0000, 0x3000, 0x0010, 0x3000, 0x0020, 0x3000, 90}},
        {"make_direction", 11, {0x0010, 0x3000, 30, 45, 60}},
        {"make_rotation_matrix", 12, {0x0010, 0x3000, 30, 45, 60}},
        {"render_scene", 0, {}},  // the block holds the scene built below
    };
    for (const Case& c : cases) {
        ServiceMachine service;
        for (std::uint16_t i = 0; i < 0x40; ++i) {
            service.write8(FarPtr::at(0x3000, i), static_cast<std::uint8_t>(0x40 + i));
        }
        // A scene of one root that would be listed: z 100, radius 10, with a model.
        const client::BuiltScene scene = service.records().add_scene(
            {.roots = {{.local_position = {0, 0, 100}, .models = {service.records().add_model({.radius = 10})}}}});
        service.write_far(FarPtr::at(0x4000, 0x0000), scene.at);
        service.call(50, FarPtr::at(0x4000, 0x0000));
        const std::vector<std::uint16_t> words =
            c.function == 0 ? std::vector<std::uint16_t>{scene.at.offset, scene.at.segment} : c.block_words;

        const std::vector<std::uint8_t> vectors = service.read_block(FarPtr::at(0x3000, 0), 0x40);
        const std::vector<std::uint8_t> vector_table = service.read_block(FarPtr::at(0, 0), 0x400);
        const std::vector<std::uint8_t> resident = service.resident_bytes();
        service.call_with_words(c.function, words);
        EXPECT_EQ(service.read_block(FarPtr::at(0x3000, 0), 0x40), vectors) << c.name;
        EXPECT_EQ(service.read_block(FarPtr::at(0, 0), 0x400), vector_table) << c.name;
        EXPECT_EQ(service.resident_bytes(), resident) << c.name;
    }
}

}  // namespace
}  // namespace lumo3d
