#include "pc98/machine_snapshot.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "generated/x86_programs.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/x86_processor.hpp"

namespace lumo3d::pc98 {
namespace {

// A machine with the processor and HANDLERS.COM resident (routines on vectors 60h-66h and
// 6Ah-6Ch; INT 6Bh leaves AX = 1234h): DOS memory, loaded code and native routines in use.
std::unique_ptr<Machine> installed_machine() {
    auto m = std::make_unique<Machine>();
    install_x86_processor(*m);
    m->dos().set_program_folder(x86_program_folder);
    const auto status = m->dos().run_command("HANDLERS");
    EXPECT_TRUE(status && status->how == Termination::resident);
    return m;
}

std::set<std::uint32_t> stubs_of(const Machine& m) {
    std::set<std::uint32_t> stubs;
    m.routines().for_each_stub([&](LinearAddress a) { stubs.insert(a.value); });
    return stubs;
}

// Everything a program or a test can see of two machines, compared.
void expect_same_machines(Machine& a, Machine& b) {
    EXPECT_EQ(std::memcmp(a.memory().ram(), b.memory().ram(), Memory::size), 0) << "RAM";
    for (std::uint32_t at = 0; at < Memory::size; ++at) {
        if (a.memory().read8(LinearAddress(at)) != b.memory().read8(LinearAddress(at))) {
            ADD_FAILURE() << "the address space differs first at " << at;
            break;
        }
    }
    for (std::uint8_t bank = 0; bank < GraphicsMemory::banks; ++bank) {
        for (std::uint8_t p = 0; p < GraphicsMemory::planes; ++p) {
            const auto pa = a.display().graphics().plane(bank, p);
            const auto pb = b.display().graphics().plane(bank, p);
            EXPECT_EQ(std::memcmp(pa.data(), pb.data(), pa.size()), 0) << "bank " << +bank << " plane " << +p;
        }
    }
    EXPECT_EQ(a.display().graphics().state(), b.display().graphics().state());
    EXPECT_EQ(a.display().charger().state(), b.display().charger().state());
    EXPECT_EQ(a.display().modes().state(), b.display().modes().state());
    EXPECT_EQ(a.display().palette().state(), b.display().palette().state());
    EXPECT_EQ(a.display().gdc().state(), b.display().gdc().state());
    const auto& ea = a.expanded_memory().state();
    const auto& eb = b.expanded_memory().state();
    EXPECT_EQ(ea.free_pages, eb.free_pages);
    for (std::uint8_t p = 0; p < ExpandedMemory::physical_pages; ++p) {
        EXPECT_EQ(ea.frame[p], eb.frame[p]);
    }
    for (std::size_t h = 0; h < ea.handles.size(); ++h) {
        EXPECT_EQ(ea.handles[h].allocated, eb.handles[h].allocated);
        EXPECT_EQ(ea.handles[h].pages, eb.handles[h].pages);
    }
    EXPECT_EQ(a.console().bytes(), b.console().bytes());
    EXPECT_EQ(a.keyboard().state(), b.keyboard().state());
    EXPECT_EQ(a.cpu(), b.cpu());
    EXPECT_EQ(stubs_of(a), stubs_of(b));
    EXPECT_EQ(a.stack_limit().ss, b.stack_limit().ss);
    EXPECT_EQ(a.stack_limit().floor, b.stack_limit().floor);
    EXPECT_EQ(a.dos().current_psp(), b.dos().current_psp());
    EXPECT_EQ(a.tracing(), b.tracing());
}

TEST(MachineSnapshot, ARestoreAfterChangesEverywhereGivesTheMachineAsBuilt) {
    auto m = installed_machine();
    const auto snapshot = m->save();
    // Code runs, then every byte of RAM changes (the program's code and the vectors among
    // them), expanded memory is taken and mapped, the devices are set, DOS and the routines
    // change.
    m->interrupt(0x6B);
    for (std::uint32_t at = 0; at < Memory::size; ++at) {
        m->memory().ram()[at] = static_cast<std::uint8_t>(at * 7 + 3);
    }
    const ExpandedMemory::Allocation ems = m->expanded_memory().allocate(4);
    ASSERT_EQ(ems.status, ems_status::ok);
    for (std::uint8_t p = 0; p < ExpandedMemory::physical_pages; ++p) {
        ASSERT_EQ(m->expanded_memory().map(p, p, ems.handle), ems_status::ok);
    }
    m->memory().fill(FarPtr::at(memory_map::ems_frame_segment, 0), 0x8000, 0x5A);
    m->display().graphics().plane(1, 2)[5] = 0x77;
    for (const auto& [port, value] : std::array<std::pair<std::uint16_t, std::uint8_t>, 6>{
             {{0xA6, 1}, {0x6A, 1}, {0xA8, 3}, {0xAA, 9}, {0x7C, 0x80}, {0xA4, 1}}}) {
        m->out8(port, value);
    }
    m->memory().write8(LinearAddress(0xA8010), 0x11);  // through the charger
    m->console().write(std::array<std::uint8_t, 3>{'a', 'b', 'c'});
    m->keyboard().type(Key{0x1C, 0x0D});
    m->add_routine(FarPtr::at(0x5000, 0), {"added", ReturnBy::retf, RoutineRole::program, {}});
    m->cpu().ax = 0xBEEF;
    m->cpu().ss = 0x4000;
    m->set_stack_limit({0x4000, 0x100});
    m->set_trace_listener([](const TraceEvent&) {});

    m->restore(*snapshot);
    auto built = installed_machine();
    expect_same_machines(*m, *built);
    // And it runs as the machine built does: HANDLERS.COM's code was overwritten and put back.
    m->interrupt(0x6B);
    built->interrupt(0x6B);
    EXPECT_EQ(m->cpu().ax, 0x1234);
    expect_same_machines(*m, *built);
}

TEST(MachineSnapshot, CodeOverwrittenByNativeCodeOrARestoreIsNotRunFromItsOldTranslation) {
    // Native code writes x86 code (MOV AL, n; RETF) that a call runs, then writes back the
    // bytes the page held when it was saved: the page is as saved, the translation is not.
    constexpr FarPtr code = FarPtr::at(0x4000, 0x0100);
    const auto write_code = [&](Machine& m, std::uint8_t al) {
        m.memory().write_block(code, std::array<std::uint8_t, 3>{0xB0, al, 0xCB});
    };
    const auto run = [&](Machine& m) {
        m.cpu().ss = 0x3000;
        m.cpu().sp = 0x1000;
        m.cpu().ax = 0;
        m.call_client(code);
        return m.cpu().ax & 0xFF;
    };
    auto m = installed_machine();
    write_code(*m, 0x00);
    const auto snapshot = m->save();
    write_code(*m, 0x01);
    EXPECT_EQ(run(*m), 0x01);
    write_code(*m, 0x00);
    m->restore(*snapshot);
    EXPECT_EQ(run(*m), 0x00);

    // Native code writing over code that ran, without a restore.
    write_code(*m, 0x04);
    EXPECT_EQ(run(*m), 0x04);

    // Bytes the restore itself puts back run as they are, not as the code that ran there.
    auto other = installed_machine();
    write_code(*other, 0x02);
    const auto with_code = other->save();
    write_code(*other, 0x03);
    EXPECT_EQ(run(*other), 0x03);
    other->restore(*with_code);
    EXPECT_EQ(run(*other), 0x02);
}

TEST(MachineSnapshot, AMachineWithAnOpenFileCannotBeKeptAndARestoreClosesFilesOpenedSince) {
    auto m = installed_machine();
    m->dos().set_drive(x86_program_folder);
    const auto snapshot = m->save();
    m->cpu().ax = 0x3D00;  // open for reading
    m->cpu().ds = 0x5000;
    m->cpu().dx = 0;
    const char name[] = "HELLO.COM";
    m->memory().write_block(FarPtr::at(0x5000, 0), std::span(reinterpret_cast<const std::uint8_t*>(name), sizeof name));
    m->interrupt(0x21);
    ASSERT_EQ(m->dos().files().open_files(), 1u);
    EXPECT_THROW(m->save(), std::logic_error);
    m->restore(*snapshot);
    EXPECT_EQ(m->dos().files().open_files(), 0u);
}

}  // namespace
}  // namespace lumo3d::pc98
