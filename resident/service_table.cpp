#include "resident/service_table.hpp"

#include "display/services.hpp"
#include "fixmath/services.hpp"
#include "raster/services.hpp"
#include "resident/services.hpp"
#include "scene/services.hpp"

namespace lumo3d {

namespace {

constexpr ServiceTable make_service_table() {
    ServiceTable table;
    resident_services::add_to(table);
    fixmath_services::add_to(table);
    raster_services::add_to(table);
    scene_services::add_to(table);
    raster_services::add_to(table);
    display_services::add_to(table);
    return table;
}

}  // namespace

constinit const ServiceTable service_table = make_service_table();

}  // namespace lumo3d
