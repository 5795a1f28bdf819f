#include "scene/depth_sort.hpp"

#include "fixmath/fixed_point.hpp"
#include "fixmath/vector_types.hpp"
#include "scene/record_array.hpp"

namespace lumo3d {

namespace {

class FarKeys {
public:
    FarKeys(Platform& p, FarPtr base) : m_p(p), m_base(base) {}
    std::int32_t key(std::int32_t i) { return peek_s32(m_p, at(i)); }
    void swap(std::int32_t i, std::int32_t j) {
        const std::uint32_t a = m_p.peek32(at(i));
        const std::uint32_t b = m_p.peek32(at(j));
        m_p.poke32(at(i), b);
        m_p.poke32(at(j), a);
    }

private:
    FarPtr at(std::int32_t i) const { return array_element(m_base, narrow16(i), 4); }
    Platform& m_p;
    FarPtr m_base;
};

class FarCompanions {
public:
    FarCompanions(Platform& p, FarPtr base, std::uint16_t entry_size) : m_p(p), m_base(base), m_size(entry_size) {}
    void swap(std::int32_t i, std::int32_t j) {
        if (m_size == 4) {
            const std::uint32_t a = m_p.peek32(at(i));
            const std::uint32_t b = m_p.peek32(at(j));
            m_p.poke32(at(i), b);
            m_p.poke32(at(j), a);
        } else {
            const std::uint16_t a = m_p.peek16(at(i));
            const std::uint16_t b = m_p.peek16(at(j));
            m_p.poke16(at(i), b);
            m_p.poke16(at(j), a);
        }
    }

private:
    FarPtr at(std::int32_t i) const { return array_element(m_base, narrow16(i), m_size); }
    Platform& m_p;
    FarPtr m_base;
    std::uint16_t m_size;
};

void sort_in_memory(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions, std::uint16_t companion_size) {
    FarKeys key_array(p, keys);
    FarCompanions companion_array(p, companions, companion_size);
    selection_sort_by_key(last, key_array, companion_array);
}

}  // namespace

void sort_by_key_far(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory(p, last, keys, companions, 4);
}

void sort_by_key_short(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions) {
    sort_in_memory(p, last, keys, companions, 2);
}

}  // namespace lumo3d
