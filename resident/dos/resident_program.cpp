// LUMO3D.COM's C++ side: the resident record in the data segment, the start that runs the
// installer, the C++ bodies of the entries in service_entry.asm, and the parts of the DOS
// backend that live in the program (its state, its record, its stack).

#include "platform/platform.hpp"
#include "resident/console_output.hpp"
#include "resident/dos_calls.hpp"
#include "resident/hook_routines.hpp"
#include "resident/installer.hpp"
#include "resident/resident_data.hpp"
#include "resident/service_table.hpp"

// Symbols of the linker script (lumo3d.ld): their addresses are data-segment offsets.
extern "C" char lumo3d_stack_floor[];
extern "C" char lumo3d_stack_top[];

namespace lumo3d {

namespace {

using platform::Routine;

constexpr std::uint8_t dos_not_enough_memory = 8;  // the DOS error code, as the exit code

constexpr ResidentData initial_resident_data() {
    ResidentData data{};
    for (std::uint8_t i = 0; i < identifier_bytes; ++i) {
        data.identifier[i] = resident_identifier[i];
    }
    return data;
}

// The one resident record, at offset 0 of the data segment (its own section, which the linker
// script puts first), as in every copy of the program.
[[gnu::section(".resident_data")]] constinit ResidentData resident_record = initial_resident_data();

// Room the deepest chain of calls below a recursion level needs, beyond the level's own frame.
constexpr std::uint16_t stack_headroom = 512;
// Room a service call needs on the stack: the deepest seen, rendering a textured scene, takes
// 1332 bytes. A nested call (a client routine calling the service again) that arrives with less
// stops the machine rather than run the stack down into the data below it.
constexpr std::uint16_t call_room = 2048;

// The area of the stack that records (StackRecord) come from, and its first free byte from the
// top. An outermost call (one that did not arrive on the service's stack) starts it afresh,
// so that a call DOS ended halfway (a divide error) leaves nothing behind. A record is at most
// 128 bytes (the dispatcher's frame), and the stack's room for nested calls (call_room) leaves
// at most two of them beside the outermost call: 512 bytes hold them all.
constexpr std::uint16_t record_area_bytes = 512;
std::uint8_t record_area[record_area_bytes];
constinit std::uint8_t* record_top = record_area + record_area_bytes;

void start_call(std::uint32_t outermost) {
    if (outermost != 0) {
        record_top = record_area + record_area_bytes;
    }
}

[[noreturn]] void stop_machine() {
    for (;;) {
        asm volatile("cli\n\thlt");
    }
}

std::uint16_t data_offset(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

std::uint32_t stack_pointer() {
    std::uint32_t esp;
    asm volatile("movl %%esp, %0" : "=r"(esp));
    return esp;
}

template <DrawerBody body>
void run_drawer(std::uint32_t outermost) {
    start_call(outermost);
    if constexpr (body != nullptr) {
        Platform p;
        body(p);
    }
}

template <FillerBody body>
void run_filler([[maybe_unused]] FarPtr polygon, [[maybe_unused]] FarPtr colour, std::uint32_t outermost) {
    start_call(outermost);
    if constexpr (body != nullptr) {
        Platform p;
        body(p, polygon, colour);
    }
}

}  // namespace

namespace platform {

ServiceState& DosPlatform::state() {
    return resident_record.state;
}

FarPtr DosPlatform::resident_data() const {
    return FarPtr::at(data_segment(), data_offset(&resident_record));
}

// Only the installer asks it (for what stays resident), so it stays out with the installer.
[[gnu::section(".installer.text")]] std::uint16_t DosPlatform::stack_segment() const {
    return static_cast<std::uint16_t>(data_segment() + (data_offset(lumo3d_stack_top) >> 4) - 16);
}

void DosPlatform::reserve_stack_level(std::uint16_t bytes) {
    if (m_levels == max_recursion_levels ||
        stack_pointer() < data_offset(lumo3d_stack_floor) + static_cast<std::uint32_t>(bytes) + stack_headroom) {
        stop_machine();
    }
    ++m_levels;
}

bool DosPlatform::stack_holds(std::uint32_t bytes) const {
    return stack_pointer() >= data_offset(lumo3d_stack_floor) + bytes + stack_headroom;
}

MemoryRange DosPlatform::own_memory() const {
    return MemoryRange{static_cast<std::uint32_t>(code_segment()) * 16u,
                       static_cast<std::uint32_t>(data_segment()) * 16u + data_offset(lumo3d_stack_top)};
}

FarPtr DosPlatform::reserve_record(std::uint16_t bytes) {
    if (record_top - record_area < bytes) {
        stop_machine();
    }
    record_top -= bytes;
    return FarPtr::at(data_segment(), data_offset(record_top));
}

void DosPlatform::release_record(std::uint16_t bytes) {
    record_top += bytes;
}

}  // namespace platform

// The program's start (startup.asm): DS, ES and SS are the data segment, the stack is the
// service's own. A .COM program's code segment is its PSP. In a memory block too small for the
// whole image the program can still find and remove a resident copy, or refuse a second one;
// staying resident it cannot, and says so as the native program does when its block is short.
// (While the installer and its stack reach past the image's end, as they do now, the start
// needs a block larger than the image, and such a block never comes here.)
// It runs once, from the installer's place (lumo3d.ld), and stays out of the resident image.
extern "C" [[gnu::section(".installer.text"), gnu::regparm(0)]] void lumo3d_start(std::uint32_t whole_image) {
    Platform p;
    resident_record.own_psp = p.routine_address(Routine::service_entry).segment;
    reset_service_state(p.state(), p.routine_address(Routine::fill_flat_polygon),
                        p.routine_address(Routine::draw_object));
    if (whole_image == 0 && installer_would_install(p)) {
        print(p, "Not enough memory\n");
        dos_exit(p, dos_not_enough_memory);
    }
    run_installer(p);
}

// Interrupt 7Ah after the entry has saved the caller's registers (service_entry.asm).
extern "C" [[gnu::regparm(0)]] void lumo3d_dispatch(std::uint32_t function, FarPtr block, std::uint32_t outermost) {
    start_call(outermost);
    if (stack_pointer() < data_offset(lumo3d_stack_floor) + static_cast<std::uint32_t>(call_room)) {
        stop_machine();
    }
    Platform p;
    dispatch_service_call(p, static_cast<std::uint16_t>(function), block);
}

extern "C" [[gnu::regparm(0)]] void lumo3d_draw_object_body(std::uint32_t outermost) {
    run_drawer<draw_object_body>(outermost);
}
extern "C" [[gnu::regparm(0)]] void lumo3d_draw_object_outlines_body(std::uint32_t outermost) {
    run_drawer<draw_object_outlines_body>(outermost);
}
extern "C" [[gnu::regparm(0)]] void lumo3d_fill_flat_polygon_body(FarPtr polygon, FarPtr colour,
                                                                  std::uint32_t outermost) {
    run_filler<fill_flat_polygon_body>(polygon, colour, outermost);
}
extern "C" [[gnu::regparm(0)]] void lumo3d_draw_plane_polygon_outline_body(FarPtr polygon, FarPtr colour,
                                                                           std::uint32_t outermost) {
    run_filler<draw_plane_polygon_outline_body>(polygon, colour, outermost);
}

}  // namespace lumo3d
