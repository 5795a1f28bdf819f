#pragma once
// sdk/lumo3d.h on the host: the functions a compiler without a path of its own in the header
// leaves to the program (lumo3d_call, lumo3d_far_copy, lumo3d_far_read, lumo3d_far_write,
// lumo3d_service_vector; lumo3d_far_of, which a host object has no answer to), defined here over a machine the test
// chooses, so that the header's own calls run against the service.

#include <cstdint>
#include <functional>
#include <vector>

#include "pc98/address.hpp"
#include "sdk/lumo3d.h"
#include "tests/support/service_machine.hpp"

namespace lumo3d::testing {

inline pc98::FarPtr far_of(lumo3d_far value) {
    return pc98::FarPtr::at(static_cast<std::uint16_t>(value >> 16), static_cast<std::uint16_t>(value));
}
inline lumo3d_far sdk_far(pc98::FarPtr value) {
    return (static_cast<lumo3d_far>(value.segment) << 16) | value.offset;
}

// One service call as the header made it: the function number and the block's bytes.
struct SdkCall {
    std::uint16_t function = 0;
    std::vector<std::uint8_t> block;
    bool operator==(const SdkCall&) const = default;
};

// While it lives, the header's calls go to `service`: each block is laid at
// ServiceMachine::block_memory and the service called with it there; far memory is the
// service's client memory.
class SdkOnService {
public:
    explicit SdkOnService(ServiceMachine& service);
    ~SdkOnService();
    SdkOnService(const SdkOnService&) = delete;
    SdkOnService& operator=(const SdkOnService&) = delete;
};

// While it lives, the header's calls are only recorded, not made.
class SdkRecorder {
public:
    SdkRecorder();
    ~SdkRecorder();
    SdkRecorder(const SdkRecorder&) = delete;
    SdkRecorder& operator=(const SdkRecorder&) = delete;

    const std::vector<SdkCall>& calls() const { return m_calls; }

private:
    std::vector<SdkCall> m_calls;
};

}  // namespace lumo3d::testing
