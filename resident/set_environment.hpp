#pragma once
// Function 13, set_environment: the client hands over its tables and work buffers in a
// ServiceEnvironment record (resident/service_environment.hpp). The service keeps the
// pointers, never the data, and starts again with the flat filler and drawing mode 0.

#include "platform/platform.hpp"

namespace lumo3d {

void set_environment(Platform& p, FarPtr environment);

}  // namespace lumo3d
