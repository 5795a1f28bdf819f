#pragma once
// The scene library's own: every failure of the tools beneath it (a scene file's error, a
// picture that cannot be written, a machine fault) leaves the library as a scenes::Error with
// the same message. Running out of memory stays std::bad_alloc.

#include <exception>
#include <new>
#include <utility>

#include "tools/scene_library/error.hpp"

namespace lumo3d::scenes {

template <class Work>
decltype(auto) with_scene_errors(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const Error&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw Error(error.what());
    }
}

}  // namespace lumo3d::scenes
