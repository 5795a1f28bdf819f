#pragma once
// The selection sort that orders nodes (sort_by_key_far) and polygons (sort_by_key_short) far
// to near: keys are int32, companions are the parallel array that moves with them, 4 bytes
// (node pointers, model numbers) or 2 bytes (polygon numbers). Given the last index L:
//   for i from 0 to L - 1: m := i; for j from i + 1 to L, if key[j] > key[m] (signed,
//   strictly), m := j; then swap companion[i] with companion[m], then key[i] with key[m],
//   also when m = i.
// Keys come out non-increasing; equal keys do not keep their order: (2, 2, 3) with (a, b, c)
// gives (3, 2, 2) with (c, b, a). A last index of 0 or less changes nothing.

#include <cstdint>

#include "platform/platform.hpp"

namespace lumo3d {

// Keys and companions: anything with `std::int32_t key(std::int16_t i)` and
// `void swap(std::int16_t i, std::int16_t j)`. key[m] is kept while a pass looks for the
// largest key, as nothing changes it before the swap.
template <class Keys, class Companions>
void selection_sort_by_key(std::int16_t last, Keys& keys, Companions& companions) {
    for (std::int16_t i = 0; i < last; ++i) {
        std::int16_t m = i;
        std::int32_t largest = keys.key(i);
        // i < last, so j = i + 1 is an index; the loop stops at j = last, since j + 1 would
        // not fit an int16 for a last index of 32767.
        for (std::int16_t j = static_cast<std::int16_t>(i + 1);; ++j) {
            const std::int32_t k = keys.key(j);
            if (k > largest) {
                m = j;
                largest = k;
            }
            if (j == last) {
                break;
            }
        }
        companions.swap(i, m);
        keys.swap(i, m);
    }
}

// The keys and companions in client memory, for the buffers of the ServiceEnvironment.
void sort_by_key_far(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions);
void sort_by_key_short(Platform& p, std::int16_t last, FarPtr keys, FarPtr companions);

}  // namespace lumo3d
