#include "client/trig_tables.hpp"

#include <cmath>
#include <numbers>

namespace lumo3d::client {

namespace {

template <class Function>
TrigTable table_of(Function f) {
    TrigTable table{};
    for (std::size_t a = 0; a < table.size(); ++a) {
        const double radians = static_cast<double>(a) * std::numbers::pi / 180.0;
        table[a] = static_cast<std::int16_t>(std::lround(1024.0 * f(radians)));
    }
    return table;
}

}  // namespace

TrigTable standard_sine_table() {
    return table_of([](double r) { return std::sin(r); });
}
TrigTable standard_cosine_table() {
    return table_of([](double r) { return std::cos(r); });
}

}  // namespace lumo3d::client
