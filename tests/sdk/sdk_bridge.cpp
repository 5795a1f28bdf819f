#include "tests/sdk/sdk_bridge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>

namespace lumo3d::testing {

namespace {

ServiceMachine* current_service = nullptr;
std::vector<SdkCall>* current_recording = nullptr;

ServiceMachine& service() {
    if (current_service == nullptr) {
        throw std::logic_error("sdk/lumo3d.h used with no machine behind it");
    }
    return *current_service;
}

}  // namespace

SdkOnService::SdkOnService(ServiceMachine& service) {
    current_service = &service;
}

SdkOnService::~SdkOnService() {
    current_service = nullptr;
}

SdkRecorder::SdkRecorder() {
    current_recording = &m_calls;
}

SdkRecorder::~SdkRecorder() {
    current_recording = nullptr;
}

}  // namespace lumo3d::testing

using lumo3d::testing::current_recording;
using lumo3d::testing::service;

extern "C" void lumo3d_call(lumo3d_u16 function, void* block, unsigned size) {
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(block), size);
    if (current_recording != nullptr) {
        current_recording->push_back({function, {bytes.begin(), bytes.end()}});
        return;
    }
    service().write_block(lumo3d::testing::ServiceMachine::block_memory, bytes);
    service().call(function, lumo3d::testing::ServiceMachine::block_memory);
}

extern "C" lumo3d_far lumo3d_far_of(const void*) {
    throw std::logic_error("lumo3d_far_of: host objects have no far address");
}

extern "C" void lumo3d_far_copy(lumo3d_far to, lumo3d_far from, lumo3d_u16 count) {
    const std::vector<std::uint8_t> bytes = service().read_block(lumo3d::testing::far_of(from), count);
    service().write_block(lumo3d::testing::far_of(to), bytes);
}

extern "C" void lumo3d_far_read(void* to, lumo3d_far from, lumo3d_u16 count) {
    const std::vector<std::uint8_t> bytes = service().read_block(lumo3d::testing::far_of(from), count);
    std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(to));
}

extern "C" void lumo3d_far_write(lumo3d_far to, const void* from, lumo3d_u16 count) {
    service().write_block(lumo3d::testing::far_of(to), std::span(static_cast<const std::uint8_t*>(from), count));
}

extern "C" lumo3d_far lumo3d_service_vector(void) {
    return lumo3d::testing::sdk_far(service().machine().vector(LUMO3D_SERVICE_VECTOR));
}
