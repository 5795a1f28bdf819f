// The comparison of the two residents behind ServiceMachine: a LUMO3D.COM that leaves anything
// different from the native resident fails the test that made the call. Here the machine of
// LUMO3D.COM is made to differ on purpose, and the failure must say where.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generated/lumo3d_com_layout.hpp"
#include "pc98/dos/dos.hpp"
#include "resident/service_functions.hpp"
#include "tests/support/service_machine.hpp"

namespace lumo3d {
namespace {

using testing::ServiceMachine;

// The messages of the failures that `run` reports, which the test does not itself fail on.
std::vector<std::string> failures_of(const std::function<void()>& run) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        run();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) {
        std::string message = results.GetTestPartResult(i).message();
        constexpr std::string_view added = "Failed\n";  // what ADD_FAILURE puts first
        if (message.starts_with(added)) {
            message.erase(0, added.size());
        }
        messages.push_back(message);
    }
    return messages;
}

constexpr std::uint16_t start_graphics = function_number(ServiceFunction::start_graphics);
constexpr std::uint16_t normalize_vector = function_number(ServiceFunction::normalize_vector);
constexpr std::uint16_t no_operation = 1;  // a number the table has no operation for

// Behind vector 18h (the CRT BIOS that graphics start calls) of LUMO3D.COM's machine only, a
// routine that writes a byte of client memory instead.
void stray_bios_write(ServiceMachine& service) {
    // In place of the BIOS routine behind vector 18h, at its address: the vector stays as it is.
    pc98::Machine& m = service.program_machine();
    m.add_routine(m.vector(0x18),
                  {"BIOS with a stray write", pc98::ReturnBy::iret, pc98::RoutineRole::system_service,
                   [](pc98::Machine& machine) { machine.memory().write8(pc98::FarPtr::at(0x3000, 0x0005), 0x77); }});
}

// A block that points into LUMO3D.COM's data past its record (here its stack) lets the service
// write over what the native resident keeps out of reach: the difference says so, and the
// fuzzer takes it as one by design.
TEST(Parity, ADifferenceInACallWhoseBlockReachesLumo3dsOwnDataSaysSo) {
    const std::vector<std::string> failures = failures_of([] {
        ServiceMachine service(testing::Residents::both);
        stray_bios_write(service);
        const std::uint16_t psp = service.program_machine().vector(0x7A).segment;
        const pc98::FarPtr own_stack =
            pc98::FarPtr::at(static_cast<std::uint16_t>(psp + dos_program::data_paragraph), dos_program::stack_floor);
        service.write_far(ServiceMachine::block_memory + 4u, own_stack);
        service.call(start_graphics, ServiceMachine::block_memory);
    });
    EXPECT_EQ(failures,
              (std::vector<std::string>{"LUMO3D.COM differs from the native resident after call 14: client memory: 1 "
                                        "bytes, the first at 30005h: 00 against 77 (a pointer of the block reaches "
                                        "LUMO3D.COM's own memory)"}));
}

TEST(Parity, ADifferenceInClientMemoryFailsTheCallThatLeftIt) {
    const std::vector<std::string> failures = failures_of([] {
        ServiceMachine service(testing::Residents::both);
        stray_bios_write(service);
        service.call(start_graphics);
    });
    EXPECT_EQ(failures, (std::vector<std::string>{"LUMO3D.COM differs from the native resident after call 14: client "
                                                  "memory: 1 bytes, the first at 30005h: 00 against 77"}));
}

TEST(Parity, AVectorLeftElsewhereFailsTheCall) {
    // LUMO3D.COM's BIOS routine behind vector 18h sets vector 60h as it goes.
    const std::vector<std::string> failures = failures_of([] {
        ServiceMachine service(testing::Residents::both);
        pc98::Machine& m = service.program_machine();
        m.add_routine(m.vector(0x18),
                      {"BIOS that moves a vector", pc98::ReturnBy::iret, pc98::RoutineRole::system_service,
                       [](pc98::Machine& machine) { machine.set_vector(0x60, FarPtr::at(0x1234, 0x5678)); }});
        service.call(start_graphics);
    });
    ASSERT_FALSE(failures.empty());
    EXPECT_NE(failures.front().find("after call 14: vector 96: "), std::string::npos) << failures.front();
}

TEST(Parity, ADifferentEndOfACallFailsIt) {
    // Vector 0 of LUMO3D.COM's machine returns: its division faults again, where DOS ends the
    // native resident's client (and prints its message, which the other console lacks then).
    const std::vector<std::string> failures = failures_of([] {
        ServiceMachine service(testing::Residents::both);
        pc98::Machine& m = service.program_machine();
        m.set_vector(0x00, m.add_system_routine({"returns", pc98::ReturnBy::iret, pc98::RoutineRole::program, {}}));
        const pc98::FarPtr zero = service.allocate(6);
        service.write_far(ServiceMachine::block_memory, zero);
        service.write_far(ServiceMachine::block_memory + 4, zero);
        try {
            service.call(normalize_vector, ServiceMachine::block_memory);
        } catch (const pc98::ProgramExit&) {
        }
    });
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.front(),
              "LUMO3D.COM differs from the native resident in call 32: it ended in a machine fault (divide error: "
              "the routine on vector 0 returned, and the division would fault again), the native resident ended the "
              "program with exit code 255");
}

TEST(Parity, WhatTheTestDidBetweenCallsIsCarriedOverAndMakesNoDifference) {
    ServiceMachine service(testing::Residents::both);
    service.machine().memory().write8(pc98::FarPtr::at(0x3000, 0x0000),
                                      0x42);  // the native machine only
    service.call(no_operation);
    EXPECT_EQ(service.program_machine().memory().read8(pc98::FarPtr::at(0x3000, 0x0000)), 0x42);
}

TEST(Parity, TheNativeResidentAloneHasNoProgramMachine) {
    ServiceMachine service(testing::Residents::native);
    EXPECT_THROW(service.program_machine(), std::logic_error);
    service.call(1);  // and a call compares nothing
}

}  // namespace
}  // namespace lumo3d
