#include <gtest/gtest.h>

#include "fixmath/vector_types.hpp"
#include "pc98/dos/dos.hpp"
#include "resident/resident_data.hpp"
#include "resident/service_environment.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

class Dispatch : public ::testing::Test {
protected:
    // A register file the caller could have: every register different, carry set.
    pc98::Registers distinct_registers(std::uint16_t function) {
        pc98::Registers r = service.registers();
        r.ax = function;
        r.bx = ServiceMachine::block_memory.segment;
        r.cx = ServiceMachine::block_memory.offset;
        r.dx = 0x1111;
        r.si = 0x2222;
        r.di = 0x3333;
        r.bp = 0x4444;
        r.ds = 0x5555;
        r.es = 0x6666;
        r.flags = static_cast<std::uint16_t>(r.flags | pc98::flag::carry | pc98::flag::zero);
        return r;
    }

    ServiceMachine service;
};

TEST_F(Dispatch, NumbersWithoutAnOperationReturnWithEverythingAsItWas) {
    // Not 36: this service gives it an operation, set_outline_list.
    const std::uint16_t numbers[] = {1, 23, 29, 31, 37, 49, 53, 59, 61, 69, 75, 99, 103, 0x8000, 0xFFFF};
    for (const std::uint16_t n : numbers) {
        const pc98::Registers before = distinct_registers(n);
        service.registers() = before;
        const std::vector<std::uint8_t> state = service.resident_bytes();
        service.interrupt(0x7A);
        EXPECT_EQ(service.registers(), before) << "function " << n;
        EXPECT_EQ(service.resident_bytes(), state) << "function " << n;
    }
}

TEST_F(Dispatch, AnOperationReturnsWithTheCallersRegistersAndFlags) {
    const FarPtr v = service.allocate(6);
    service.write_words(v, std::vector<std::int16_t>{3, 4, 0});
    service.write_far(ServiceMachine::block_memory, v);
    service.write_far(ServiceMachine::block_memory + 4, v);
    const pc98::Registers before = distinct_registers(32);
    service.registers() = before;
    service.interrupt(0x7A);
    EXPECT_EQ(service.registers(), before);
    EXPECT_EQ(service.read_words(v, 3), (std::vector<std::int16_t>{614, 819, 0}));
}

TEST_F(Dispatch, TheCallersStackHoldsTheSavedRegistersInPushOrder) {
    // The entry pushes AX, BX, CX, DX, ES, DS, SI, DI and BP below the interrupt frame.
    const pc98::Registers before = distinct_registers(99);
    service.registers() = before;
    service.interrupt(0x7A);
    const std::uint16_t frame = static_cast<std::uint16_t>(before.sp - 6);
    std::vector<std::uint16_t> pushed;
    for (int i = 1; i <= 9; ++i) {
        pushed.push_back(service.read16(FarPtr::at(before.ss, static_cast<std::uint16_t>(frame - 2 * i))));
    }
    EXPECT_EQ(pushed, (std::vector<std::uint16_t>{before.ax, before.bx, before.cx, before.dx, before.es, before.ds,
                                                  before.si, before.di, before.bp}));
}

class SetEnvironment : public ::testing::Test {
protected:
    FarPtr environment_with(std::uint16_t base) {
        const FarPtr env = service.allocate(service_environment::size);
        for (std::uint16_t offset = 0; offset < 56; offset += 2) {
            service.write16(env + offset, static_cast<std::uint16_t>(base + offset));
        }
        return env;
    }
    FarPtr state_field(std::size_t offset) const {
        return service.resident_data() + resident_field::state + static_cast<std::uint32_t>(offset);
    }
    FarPtr far_field(std::size_t offset) const { return service.read_far(state_field(offset)); }
    FarPtr expected_far(std::uint16_t base, std::uint16_t offset) const {
        return FarPtr::at(static_cast<std::uint16_t>(base + offset + 2), static_cast<std::uint16_t>(base + offset));
    }
    void call_13(FarPtr env) {
        service.write_far(ServiceMachine::block_memory, env);
        service.call(13, ServiceMachine::block_memory);
    }

    ServiceMachine service;
};

TEST_F(SetEnvironment, CopiesEveryUsedPointerAndTheHandle) {
    call_13(environment_with(0x1000));
    struct Field {
        std::size_t state;
        std::uint16_t environment;
    };
    const Field fields[] = {
        {offsetof(ServiceState, view_vertex_buffer), 0x00},    {offsetof(ServiceState, polygon_point_buffer), 0x04},
        {offsetof(ServiceState, polygon_normal_buffer), 0x08}, {offsetof(ServiceState, sine_table), 0x0C},
        {offsetof(ServiceState, cosine_table), 0x10},          {offsetof(ServiceState, node_key_buffer), 0x1C},
        {offsetof(ServiceState, node_list_buffer), 0x20},      {offsetof(ServiceState, polygon_key_buffer), 0x24},
        {offsetof(ServiceState, polygon_index_buffer), 0x28},  {offsetof(ServiceState, frame_buffer), 0x2E},
        {offsetof(ServiceState, texture_window), 0x32},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(far_field(f.state), expected_far(0x1000, f.environment)) << "environment offset " << f.environment;
    }
    EXPECT_EQ(service.read16(state_field(offsetof(ServiceState, texture_handle))), 0x1036);
}

TEST_F(SetEnvironment, ASecondCallReplacesEveryPointer) {
    call_13(environment_with(0x1000));
    const FarPtr second = environment_with(0x3000);
    call_13(second);
    service.fill(second, 56, 0xEE);  // the client may release the record now
    EXPECT_EQ(far_field(offsetof(ServiceState, sine_table)), expected_far(0x3000, 0x0C));
    EXPECT_EQ(far_field(offsetof(ServiceState, frame_buffer)), expected_far(0x3000, 0x2E));
}

TEST_F(SetEnvironment, PutsTheFillerAndTheDrawerBackToTheirDefaults) {
    const FarPtr default_filler = far_field(offsetof(ServiceState, polygon_filler));
    const FarPtr default_drawer = far_field(offsetof(ServiceState, object_drawer));
    // Select the outline filler and drawing mode 2 directly in the state, as functions 7 and 10 would.
    service.write_far(state_field(offsetof(ServiceState, polygon_filler)), FarPtr::at(0x5678, 0x1234));
    service.write_far(state_field(offsetof(ServiceState, object_drawer)), FarPtr::at(0xDEF0, 0x9ABC));
    service.write16(state_field(offsetof(ServiceState, drawing_mode)), 2);
    call_13(environment_with(0x1000));
    EXPECT_EQ(far_field(offsetof(ServiceState, polygon_filler)), default_filler);
    EXPECT_EQ(far_field(offsetof(ServiceState, object_drawer)), default_drawer);
    EXPECT_EQ(service.read16(state_field(offsetof(ServiceState, drawing_mode))), 0);
}

TEST_F(SetEnvironment, WritesNothingIntoTheBlockOrTheRecord) {
    const FarPtr env = environment_with(0x1000);
    const std::vector<std::uint8_t> record = service.read_block(env, 56);
    call_13(env);
    EXPECT_EQ(service.read_block(env, 56), record);
    EXPECT_EQ(service.read_far(ServiceMachine::block_memory), env);
}

TEST(InstalledState, StartsWithTheDefaultsAndANullEnvironment) {
    ServiceMachine service;
    const FarPtr state = service.resident_data() + resident_field::state;
    const auto read_far = [&](std::size_t offset) {
        return service.read_far(state + static_cast<std::uint32_t>(offset));
    };
    EXPECT_TRUE(read_far(offsetof(ServiceState, frame_buffer)).is_null());
    EXPECT_TRUE(read_far(offsetof(ServiceState, sine_table)).is_null());
    EXPECT_EQ(service.read32(state + static_cast<std::uint32_t>(offsetof(ServiceState, near_distance))), 0u);
    EXPECT_EQ(service.read32(state + static_cast<std::uint32_t>(offsetof(ServiceState, far_distance))), 100000u);
    EXPECT_EQ(service.read_words(state + static_cast<std::uint32_t>(offsetof(ServiceState, reference_direction)), 3),
              (std::vector<std::int16_t>{0, 0, 1024}));
    EXPECT_EQ(service.read16(state + static_cast<std::uint32_t>(offsetof(ServiceState, plane.span_pattern))), 0xFFFF);
    EXPECT_FALSE(read_far(offsetof(ServiceState, polygon_filler)).is_null());
    EXPECT_FALSE(read_far(offsetof(ServiceState, object_drawer)).is_null());
    // The previous vector is the one DOS left on 7Ah.
    EXPECT_EQ(read_far(offsetof(ServiceState, previous_vector)), service.machine().dos().unused_vector_routine());
}

}  // namespace
}  // namespace lumo3d
