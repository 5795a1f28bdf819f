#include "resident/host/resident_program.hpp"

#include <cstring>

#include "pc98/dos/dos.hpp"
#include "platform/platform.hpp"
#include "resident/hook_routines.hpp"
#include "resident/installer.hpp"
#include "resident/resident_data.hpp"
#include "resident/service_table.hpp"

namespace lumo3d {

namespace {

using platform::Routine;
using platform::ServiceHome;

// The image, in paragraphs from the PSP: PSP, code stubs, data, stack.
constexpr std::uint16_t code_paragraph = 0x10;
constexpr std::uint16_t data_paragraph = code_paragraph + 1;
constexpr std::uint16_t data_paragraphs = (sizeof(ResidentData) + 15) / 16;
constexpr std::uint16_t stack_paragraph = data_paragraph + data_paragraphs;
constexpr std::uint16_t stack_paragraphs = 0x40;
constexpr std::uint16_t image_paragraphs = stack_paragraph + stack_paragraphs;

constexpr std::uint16_t frame_bytes = 16;

pc98::NativeRoutine drawer_routine(const char* name, DrawerBody body, const ServiceHome& home) {
    pc98::NativeRoutine routine{name, pc98::ReturnBy::retf, pc98::RoutineRole::program, {}};
    if (body) {
        routine.body = [body, home](pc98::Machine& m) {
            Platform p(m, home);
            body(p);
        };
    }
    return routine;
}

pc98::NativeRoutine filler_routine(const char* name, FillerBody body, const ServiceHome& home) {
    pc98::NativeRoutine routine{name, pc98::ReturnBy::retf, pc98::RoutineRole::program, {}};
    if (body) {
        routine.body = [body, home](pc98::Machine& m) {
            const pc98::Registers& r = m.cpu();
            const FarPtr polygon = m.memory().read_far(FarPtr::at(r.ss, static_cast<std::uint16_t>(r.sp + 4)));
            const FarPtr colour = m.memory().read_far(FarPtr::at(r.ss, static_cast<std::uint16_t>(r.sp + 8)));
            Platform p(m, home);
            body(p, polygon, colour);
        };
    }
    return routine;
}

// Interrupt 7Ah: the caller's registers go on the caller's stack, DS becomes the resident's
// data segment, a frame is opened and interrupts are enabled for the operation.
void enter_service(pc98::Machine& m, const ServiceHome& home) {
    const pc98::Machine::FrameBudget budget(m);
    pc98::Registers& r = m.cpu();
    const FarPtr block = FarPtr::at(r.bx, r.cx);
    for (const std::uint16_t v : {r.ax, r.bx, r.cx, r.dx, r.es, r.ds, r.si, r.di, r.bp}) {
        m.push16(v);
    }
    r.ds = home.data_segment;
    m.reserve_stack(frame_bytes);
    m.enable_interrupts();
    const std::uint16_t function =
        m.memory().read16(FarPtr::at(r.ss, static_cast<std::uint16_t>(r.sp + frame_bytes + 8 * 2)));
    Platform p(m, home);
    dispatch_service_call(p, function, block);
    m.release_stack(frame_bytes);
    for (std::uint16_t* reg : {&r.bp, &r.di, &r.si, &r.ds, &r.es, &r.dx, &r.cx, &r.bx, &r.ax}) {
        *reg = m.pop16();
    }
}

void run_resident(pc98::Machine& m, const pc98::ProgramStart& start) {
    pc98::Dos& dos = m.dos();
    if (start.block_paragraphs < image_paragraphs) {
        dos.write_stdout("Not enough memory\r\n");
        throw pc98::ProgramExit{start.psp, {pc98::dos_error::not_enough_memory, pc98::Termination::normal}};
    }
    const auto seg = [&](std::uint16_t paragraph) { return static_cast<std::uint16_t>(start.psp + paragraph); };

    ServiceHome home;
    home.data_segment = seg(data_paragraph);
    home.resident_data_offset = 0;
    home.state_offset = resident_field::state;
    home.stack_segment = seg(stack_paragraph);
    for (std::uint8_t i = 0; i < platform::routine_count; ++i) {
        home.routines[i] = FarPtr::at(seg(code_paragraph), i);
    }
    const auto at = [&](Routine r) { return home.routines[static_cast<std::uint8_t>(r)]; };
    m.add_routine(at(Routine::service_entry), {"LUMO3D service entry", pc98::ReturnBy::iret, pc98::RoutineRole::program,
                                               [home](pc98::Machine& machine) { enter_service(machine, home); }});
    m.add_routine(at(Routine::draw_object), drawer_routine("LUMO3D draw_object", draw_object_body, home));
    m.add_routine(at(Routine::draw_object_outlines),
                  drawer_routine("LUMO3D draw_object_outlines", draw_object_outlines_body, home));
    m.add_routine(at(Routine::fill_flat_polygon),
                  filler_routine("LUMO3D fill_flat_polygon", fill_flat_polygon_body, home));
    m.add_routine(at(Routine::draw_plane_polygon_outline),
                  filler_routine("LUMO3D draw_plane_polygon_outline", draw_plane_polygon_outline_body, home));

    // The start-up code clears the uninitialised data and records the identifier and the PSP.
    m.memory().fill(FarPtr::at(home.data_segment, 0), data_paragraphs * 16u, 0);
    m.memory().write_block(FarPtr::at(home.data_segment, resident_field::identifier),
                           std::span(reinterpret_cast<const std::uint8_t*>(resident_identifier), identifier_bytes));
    m.memory().write16(FarPtr::at(home.data_segment, resident_field::own_psp), start.psp);

    pc98::Registers& r = m.cpu();
    r.ds = home.data_segment;
    r.ss = home.stack_segment;
    r.sp = stack_paragraphs * 16u;
    m.set_stack_limit({home.stack_segment, 0});

    Platform p(m, home);
    reset_service_state(p.state(), at(Routine::fill_flat_polygon), at(Routine::draw_object));
    run_installer(p);
}

}  // namespace

void add_resident_program(pc98::Machine& machine) {
    machine.dos().add_program("LUMO3D", &run_resident);
}

std::optional<FarPtr> find_resident_data(const pc98::Machine& machine) {
    constexpr std::uint8_t service_vector = 0x7A;
    // The record lies within 64 KB above the entry: one paragraph above the stubs here, in the
    // data segment after the code in LUMO3D.COM; no other paragraph there begins with the
    // identifier.
    constexpr std::uint16_t search_paragraphs = 0x1000;
    const FarPtr entry = machine.vector(service_vector);
    const auto holds_identifier = [&](FarPtr data) {
        for (std::uint8_t i = 0; i < identifier_bytes; ++i) {
            if (machine.memory().read8(data + resident_field::identifier + i) !=
                static_cast<std::uint8_t>(resident_identifier[i])) {
                return false;
            }
        }
        return true;
    };
    for (std::uint16_t paragraph = 0; paragraph < search_paragraphs; ++paragraph) {
        const FarPtr data = FarPtr::at(static_cast<std::uint16_t>(entry.segment + paragraph), 0);
        if (holds_identifier(data)) {
            return data;
        }
    }
    return std::nullopt;
}

}  // namespace lumo3d
