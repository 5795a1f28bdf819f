#pragma once
// Where things live in the machine's first megabyte. docs/memory-map.md explains the choices;
// the one promise to applications is that segments 2000h to 9FFFh are theirs alone: neither
// the machine, DOS nor any program the machine ships places anything there.

#include <cstdint>

namespace lumo3d::pc98::memory_map {

inline constexpr std::uint16_t vector_table_segment = 0x0000;  // 256 far pointers
inline constexpr std::uint16_t bios_data_segment = 0x0040;     // 0400h-05FFh, BIOS common area
inline constexpr std::uint16_t dos_work_segment = 0x0060;      // 0600h-0FFFh, DOS work area

// DOS manages the paragraphs from the first memory control block up to the client area.
inline constexpr std::uint16_t first_mcb_segment = 0x0100;
inline constexpr std::uint16_t arena_end_segment = 0x2000;  // first paragraph DOS never hands out
// On a machine that runs only DOS programs (no script), DOS manages all 640 KB instead.
inline constexpr std::uint16_t conventional_end_segment = 0xA000;

// How much of the conventional memory DOS manages. Tests and scenes address the client area
// directly, so on their machine DOS stays below it. A script's machine (lumo3d run) has room to
// run programs beside LUMO3D.COM as well: DOS also manages the top 128 KB, 8000h to 9FFFh, and
// its client area is 2000h to 7FFFh. A machine that only runs DOS programs (lumo3d dos) gives
// them all 640 KB, as a real PC-9801 does.
enum class DosMemory : std::uint8_t { below_client_area, around_client_area, whole };
// Where DOS's upper memory starts on a script's machine: the end of its client area.
inline constexpr std::uint16_t upper_dos_segment = 0x8000;

inline constexpr std::uint16_t client_first_segment = 0x2000;
inline constexpr std::uint16_t client_last_segment = 0x9FFF;

inline constexpr std::uint16_t text_vram_segment = 0xA000;  // A0000h-A3FFFh
inline constexpr std::uint16_t plane0_segment = 0xA800;     // blue
inline constexpr std::uint16_t plane1_segment = 0xB000;     // red
inline constexpr std::uint16_t plane2_segment = 0xB800;     // green
inline constexpr std::uint16_t ems_frame_segment = 0xC000;  // default page frame, 64 KB
inline constexpr std::uint16_t plane3_segment = 0xE000;     // fourth plane, E0000h-E7FFFh
inline constexpr std::uint16_t rom_segment = 0xE800;        // BIOS ROM, E8000h-FFFFFh

// The expanded-memory manager, in the ROM: its name "EMMXXXX0" at offset 0Ah, as a device
// driver's header has it, and the stub of its INT 67h routine after it.
inline constexpr std::uint16_t ems_driver_segment = 0xFC00;
inline constexpr std::uint16_t ems_driver_name_offset = 0x000A;
inline constexpr std::uint16_t ems_driver_entry_offset = 0x0012;

// Trap stubs of the machine's own BIOS, DOS and expanded-memory routines, inside the ROM.
inline constexpr std::uint16_t system_stub_segment = 0xFD00;
inline constexpr std::uint16_t system_stub_bytes = 0x1000;
// The last byte there is no routine's: the x86 processor sends the interrupts x86 code raises
// to it, to hand them to the machine.
inline constexpr std::uint16_t x86_interrupt_trap = system_stub_bytes - 1;

}  // namespace lumo3d::pc98::memory_map
