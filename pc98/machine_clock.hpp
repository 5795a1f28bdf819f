#pragma once
// Machine time. The machine has no clock of the host's: time is counted in what it does, so a
// run gives the same times, and the same pictures at the same refreshes, every time.
//   - an x86 instruction takes what a nominal 386 takes, 20 MHz at 4 clocks an instruction:
//     200 ns (the instruction budget counts in the same instructions);
//   - a call of a native routine (the DOS, the BIOS, the expanded-memory manager, a service
//     call of the native resident) takes what a thousand instructions take, 200 us, as the
//     budget counts it too;
//   - a program that waits for a key, or a host that waits for the display, lets time pass up
//     to the next refresh (pass_to_next_refresh).
//
// The display is the 400-line monitor: lines of 24.83 kHz, 440 of them a refresh, so 56.4
// refreshes a second. Refresh n starts at n x refresh_period with its 400 displayed lines; the
// 8 lines after them are the vertical sync, in which the GDCs' status (port A0h, bit 5) says
// "retrace" (1.8 % of the refresh, as on the hardware), and the rest is blank. The picture of
// refresh n is whole when its sync starts: that is when whoever watches the machine is told of
// it (RefreshListener), with the displayed page as it stands then. A program that flips pages
// when the retrace begins shows each page from the next refresh on.
//
// The listener runs in the middle of what the machine does (inside an x86 block, before a
// native routine): it may look at memory and the devices, type keys and throw MachineStop
// (pc98/machine_fault.hpp) to stop the machine; it must not run code on the machine. While
// x86 code runs, Machine::cpu() does not hold the registers of the moment.

#include <cstdint>
#include <functional>

namespace lumo3d::pc98 {

namespace machine_time {
using Nanoseconds = std::uint64_t;
inline constexpr Nanoseconds instruction = 200;
inline constexpr Nanoseconds native_call = 1000 * instruction;
inline constexpr Nanoseconds line = 40'274;  // 24.83 kHz
inline constexpr std::uint32_t lines_per_refresh = 440;
inline constexpr std::uint32_t displayed_lines = 400;
inline constexpr std::uint32_t sync_lines = 8;
inline constexpr Nanoseconds refresh_period = line * lines_per_refresh;  // 17,720,560 ns: 56.43 Hz
inline constexpr Nanoseconds sync_start = line * displayed_lines;
inline constexpr Nanoseconds sync_end = line * (displayed_lines + sync_lines);
static_assert(refresh_period == 17'720'560);
// For whoever turns refreshes into seconds (a GIF's delays, a window's pace).
inline constexpr double refreshes_per_second = 1e9 / static_cast<double>(refresh_period);
}  // namespace machine_time

class MachineClock {
public:
    using Nanoseconds = machine_time::Nanoseconds;
    // Told of refresh `refresh` (0 the first after power-on) when its picture is whole.
    using RefreshListener = std::function<void(std::uint64_t refresh)>;

    struct State {
        Nanoseconds now = 0;
        bool operator==(const State&) const = default;
    };

    Nanoseconds now() const { return m_state.now; }
    void spend_instructions(std::uint64_t instructions) { advance(instructions * machine_time::instruction); }
    void spend_native_call() { advance(machine_time::native_call); }
    // Lets time pass to the start of the next vertical sync, when the next picture is whole.
    void pass_to_next_refresh();

    bool in_vertical_sync() const;
    // The refreshes whose pictures are whole by now; the next one told is this number.
    std::uint64_t refreshes() const;

    // One listener at a time; an empty one ends the telling. Refreshes already past are not told.
    void set_refresh_listener(RefreshListener listener);

    const State& state() const { return m_state; }
    // Back to a state state() gave (Machine::restore); the listener stays, told from then on.
    void restore(const State& state);

private:
    void advance(Nanoseconds time);

    State m_state;
    RefreshListener m_listener;
    std::uint64_t m_next_told = 0;
    bool m_telling = false;
};

}  // namespace lumo3d::pc98
