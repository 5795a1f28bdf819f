#include "resident/service_table.hpp"

#include "display/services.hpp"
#include "fixmath/services.hpp"
#include "raster/services.hpp"
#include "resident/services.hpp"
#include "scene/services.hpp"

namespace lumo3d {

namespace {

constexpr ServiceTableBuilder build_service_table() {
    ServiceTableBuilder table;
    resident_services::add_to(table);
    fixmath_services::add_to(table);
    raster_services::add_to(table);
    scene_services::add_to(table);
    display_services::add_to(table);
    return table;
}

constexpr ServiceTableBuilder built_service_table = build_service_table();
static_assert(!built_service_table.entry_filled_twice, "two operations fill the same entry of the function table");

}  // namespace

constinit const ServiceTable service_table = built_service_table.table;

}  // namespace lumo3d
