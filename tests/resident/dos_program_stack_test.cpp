// LUMO3D.COM's own stack, measured by running it: the stack is filled with a pattern, a walk
// over a chain of nodes runs, and the lowest byte the pattern no longer holds is how deep the
// walk went. Two chains of different lengths give the depth of one level of the recursion,
// which is what the host build charges the client's stack for it (node_walk_frame_bytes).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "client/record_builder.hpp"
#include "client/service_client.hpp"
#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "platform/recursion_limit.hpp"
#include "scene/node_walk.hpp"
#include "tools/fresh_machine.hpp"

namespace lumo3d {
namespace {

using client::NodeDescription;
using pc98::FarPtr;

constexpr std::uint8_t pattern = 0xA5;
constexpr std::uint16_t render_scene = 0;
constexpr std::uint16_t transform_scene_camera = 50;

class DosProgramStack : public ::testing::Test {
protected:
    DosProgramStack() {
        const auto status = m->dos().run_command("LUMO3D");
        EXPECT_TRUE(status && status->how == pc98::Termination::resident);
        data_segment = static_cast<std::uint16_t>(m->vector(0x7A).segment + dos_program::data_paragraph);
        client.set_environment(records.add_environment({.vertices = 8, .polygons = 8, .nodes = 600}).record);
    }

    // A chain of `length` nodes, each the only child of the one before, each with a model that
    // the scene's depth range keeps.
    client::BuiltScene chain(int length) {
        const FarPtr model = records.add_model({.radius = 10});
        NodeDescription node{.local_position = {0, 0, 1}, .models = {model}};
        for (int i = 1; i < length; ++i) {
            node = NodeDescription{.local_position = {0, 0, 1}, .models = {model}, .children = {std::move(node)}};
        }
        return records.add_scene({.roots = {std::move(node)}});
    }

    void call_with_far(std::uint16_t function, FarPtr value) {
        m->memory().write_far(client.block(), value);
        client.call(function);
    }
    void fill_stack() {
        m->memory().fill(FarPtr::at(data_segment, dos_program::stack_floor),
                         static_cast<std::uint32_t>(dos_program::stack_top - dos_program::stack_floor), pattern);
    }
    // The offset of the lowest byte of the stack the last call wrote.
    std::uint16_t low_water() const {
        for (std::uint16_t at = dos_program::stack_floor; at < dos_program::stack_top; ++at) {
            if (m->memory().read8(FarPtr::at(data_segment, at)) != pattern) {
                return at;
            }
        }
        return dos_program::stack_top;
    }
    // How deep the stack goes in `function` on the scene.
    std::uint16_t depth_of(std::uint16_t function, const client::BuiltScene& scene) {
        if (function == render_scene) {
            client.transform_scene_camera(scene.at);
        }
        fill_stack();
        call_with_far(function, scene.at);
        return static_cast<std::uint16_t>(dos_program::stack_top - low_water());
    }
    // Chains long enough that their walk, not the drawing after it, goes deepest.
    std::uint16_t level_bytes(std::uint16_t function) {
        const std::uint16_t shallow = depth_of(function, chain(max_recursion_levels / 2));
        const std::uint16_t deep = depth_of(function, chain(max_recursion_levels));
        return static_cast<std::uint16_t>((deep - shallow) / (max_recursion_levels - max_recursion_levels / 2));
    }

    std::unique_ptr<pc98::Machine> m = tools::make_fresh_machine({dos_program::folder, true});
    std::uint32_t next_free = 0x20100;
    client::RecordBuilder records{m->memory(), [this](std::uint32_t bytes) {
                                      const FarPtr at = FarPtr::at(static_cast<std::uint16_t>(next_free >> 4),
                                                                   static_cast<std::uint16_t>(next_free & 15));
                                      next_free += (bytes + 15) & ~15u;
                                      return at;
                                  }};
    client::ServiceClient client{*m, FarPtr::at(0x2000, 0)};
    std::uint16_t data_segment = 0;
};

TEST_F(DosProgramStack, TheHostChargesWhatALevelOfTheNodeWalksRealySpends) {
    const std::uint16_t hierarchy = level_bytes(transform_scene_camera);
    const std::uint16_t visibility = level_bytes(render_scene);
    EXPECT_GT(hierarchy, 0);
    EXPECT_GT(visibility, 0);
    EXPECT_EQ(node_walk_frame_bytes, std::max(hierarchy, visibility))
        << "a level of the hierarchy walk spends " << hierarchy << " bytes of LUMO3D.COM's stack, a level of the "
        << "visibility walk " << visibility << ": node_walk_frame_bytes (scene/node_walk.hpp) should be the larger";
}

// The deepest walk either build runs fits LUMO3D.COM's stack, with the room the check of each
// level keeps below it, in both walks.
TEST_F(DosProgramStack, TheDeepestWalkFitsTheStack) {
    for (const std::uint16_t function : {transform_scene_camera, render_scene}) {
        const std::uint16_t used = depth_of(function, chain(max_recursion_levels + 1));
        EXPECT_LT(used + 512u, static_cast<unsigned>(dos_program::stack_top - dos_program::stack_floor))
            << "function " << function;
    }
}

// A chain too deep for the stack stops the machine before the stack reaches the data below it.
TEST_F(DosProgramStack, TooDeepAWalkHaltsBeforeTheStackRunsIntoTheData) {
    const client::BuiltScene scene = chain(500);
    fill_stack();
    try {
        call_with_far(transform_scene_camera, scene.at);
        FAIL() << "the walk of 500 levels came back";
    } catch (const pc98::MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("halted (HLT)"), std::string::npos) << fault.what();
    }
    EXPECT_GT(low_water(), dos_program::stack_floor + 16u);
}

}  // namespace
}  // namespace lumo3d
