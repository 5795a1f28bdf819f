// The function table is built at compile time; two operations under one number would leave
// the first unreachable, so a second fill of an entry is caught and refuses the build.

#include <gtest/gtest.h>

#include "resident/service_table.hpp"

namespace lumo3d {
namespace {

void first_operation(Platform&, FarPtr) {}
void second_operation(Platform&, FarPtr) {}

constexpr ServiceTableBuilder filled(bool twice) {
    ServiceTableBuilder table;
    table.fill(ServiceFunction::render_scene, &first_operation);
    table.fill(ServiceFunction::fill_textured_polygon, &first_operation);
    table.fill(twice ? ServiceFunction::render_scene : ServiceFunction::clear_frame, &second_operation);
    return table;
}

TEST(ServiceTableBuilder, CatchesAnEntryFilledTwiceAtCompileTime) {
    static_assert(!filled(false).entry_filled_twice);
    static_assert(filled(true).entry_filled_twice);
    constexpr ServiceTableBuilder once = filled(false);
    EXPECT_EQ(once.table.entries[0], &first_operation);
    EXPECT_EQ(once.table.entries[101], &second_operation);
    EXPECT_EQ(once.table.entries[102], &first_operation);
    EXPECT_EQ(once.table.entries[1], nullptr);
}

}  // namespace
}  // namespace lumo3d
