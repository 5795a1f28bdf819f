#include "pc98/dos/dos.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "pc98/dos/host_entries.hpp"
#include "pc98/host_file.hpp"
#include "pc98/machine.hpp"
#include "pc98/memory_map.hpp"

namespace lumo3d::pc98 {

namespace {

namespace psp_field {
inline constexpr std::uint16_t int20 = 0x00;
inline constexpr std::uint16_t memory_top = 0x02;
inline constexpr std::uint16_t terminate_vector = 0x0A;  // INT 22h, 23h, 24h as at load time
inline constexpr std::uint16_t parent = 0x16;
inline constexpr std::uint16_t handles = 0x18;
inline constexpr std::uint16_t environment = 0x2C;
inline constexpr std::uint16_t handle_count = 0x32;
inline constexpr std::uint16_t handle_table = 0x34;
inline constexpr std::uint16_t dos_call = 0x50;
inline constexpr std::uint16_t tail = 0x80;
}  // namespace psp_field

constexpr std::uint16_t psp_paragraphs = 0x10;
// Owner of blocks DOS holds for a program that does not have its PSP yet (8, as DOS marks its own).
constexpr std::uint16_t dos_owner = MemoryArena::dos_owner;
constexpr std::uint16_t shell_paragraphs = 0x200;  // PSP and an 8 KB stack
constexpr std::uint16_t stack_floor = 0x100;       // a program's stack ends just above its PSP
constexpr std::uint16_t environment_paragraphs = 0x10;
constexpr std::uint16_t host_program_paragraphs = 0x200;  // PSP and an 8 KB stack
constexpr std::string_view environment_strings{"PATH=A:\\\0COMSPEC=A:\\COMMAND.COM\0\0", 33};

// A .COM program: its image is loaded at PSP:0100h, and it starts there with a zero word at the
// top of its stack, so that a near return reaches the INT 20h at PSP:0000.
constexpr std::uint16_t com_start = 0x100;
constexpr std::uint32_t com_largest_image = 0xFF00;

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

}  // namespace

Dos::Dos(Machine& machine, memory_map::DosMemory memory)
    : m_machine(machine),
      m_arena(
          machine.memory(), memory_map::first_mcb_segment,
          memory == memory_map::DosMemory::below_client_area ? memory_map::arena_end_segment
                                                             : memory_map::conventional_end_segment,
          memory == memory_map::DosMemory::around_client_area
              ? std::optional(MemoryArena::Reserved{memory_map::client_first_segment, memory_map::upper_dos_segment})
              : std::nullopt),
      m_files(machine) {
    m_unused_vector = machine.add_system_routine({"unused vector", ReturnBy::iret, RoutineRole::program, {}});
    for (int n = 0; n < 256; ++n) {
        machine.set_vector(static_cast<std::uint8_t>(n), m_unused_vector);
    }
    machine.set_vector(
        0x00, machine.add_system_routine({"divide overflow", ReturnBy::iret, RoutineRole::program, [this](Machine&) {
                                              write_stdout("\r\nDivide overflow\r\n");
                                              terminate(divide_overflow_exit_code, Termination::divide_error);
                                          }}));
    machine.set_vector(0x20, machine.add_system_routine({"DOS terminate", ReturnBy::iret, RoutineRole::system_service,
                                                         [this](Machine&) { terminate(0, Termination::normal); }}));
    machine.set_vector(0x21, machine.add_system_routine(
                                 {"DOS", ReturnBy::iret, RoutineRole::system_service, [this](Machine&) { int21(); }}));

    // The command shell: the parent of every program and the owner of the first stack.
    const std::uint16_t environment = make_environment("COMMAND");
    const ArenaResult shell = m_arena.allocate(shell_paragraphs, dos_owner);
    m_arena.set_owner(shell.segment, shell.segment);
    m_arena.set_owner(environment, shell.segment);
    write_psp(shell.segment, static_cast<std::uint16_t>(shell.segment + shell_paragraphs), environment, "");
    m_current_psp = shell.segment;
    Registers& r = machine.cpu();
    r.cs = r.ds = r.es = r.ss = shell.segment;
    r.sp = static_cast<std::uint16_t>(shell_paragraphs * 16u);
    machine.set_stack_limit({shell.segment, stack_floor});
}

Dos::Saved Dos::save() const {
    if (m_files.open_files() != 0) {
        throw std::logic_error("a machine with open files cannot be kept");
    }
    return Saved{m_current_psp};
}

void Dos::restore(const Saved& saved) {
    m_files.close_every_file();
    m_current_psp = saved.current_psp;
}

void Dos::add_program(const std::string& name, ProgramBody body) {
    m_programs[upper(name)] = std::move(body);
}

void Dos::write_stdout(std::string_view bytes) {
    m_machine.console().write(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<ExitStatus> Dos::run_command(std::string_view line) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return ExitStatus{};
    }
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" /\t"), line.size());
    std::string name = upper(line.substr(0, end));
    if (name.size() > 4 && name.ends_with(".COM")) {
        name.resize(name.size() - 4);
    }
    // One byte more than the largest image is enough to refuse a bigger file (or an endless one).
    const std::optional<HostFileBytes> file =
        m_program_folder ? read_regular_file(*m_program_folder, name + ".COM", com_largest_image) : std::nullopt;
    if (file) {
        const std::vector<std::uint8_t> image(file->bytes.begin(), file->bytes.end());
        const bool too_big = file->over_limit;
        return execute(name, std::string(line.substr(end)),
                       [this, image, too_big](Machine& m, const ProgramStart& program) {
                           run_com_image(m, program, image, too_big);
                       });
    }
    const auto program = m_programs.find(name);
    if (program == m_programs.end()) {
        write_stdout("Bad command or file name\r\n");
        return std::nullopt;
    }
    return execute(name, std::string(line.substr(end)), program->second);
}

bool Dos::has_program_file(const std::filesystem::path& folder, const std::string& name) {
    return read_regular_file(folder, name + ".COM", 0).has_value();
}

void Dos::run_com_image(Machine& m, const ProgramStart& start, const std::vector<std::uint8_t>& image, bool too_big) {
    if (too_big || start.block_paragraphs * 16u < com_start + image.size() + 2u) {
        write_stdout("Program too big to fit in memory\r\n");
        terminate(dos_error::not_enough_memory, Termination::normal);
    }
    const FarPtr load = FarPtr::at(start.psp, com_start);
    m.memory().write_block(load, image);
    if (CodeRunner* processor = m.code_runner()) {
        processor->add_code(FarPtr::at(start.psp, 0).linear(), start.block_paragraphs * 16u, start.name);
    }
    Registers& r = m.cpu();
    m.memory().write16(FarPtr::at(r.ss, r.sp), 0);
    r.ax = 0;
    r.bx = 0;
    r.cx = static_cast<std::uint16_t>(image.size());
    m.jump(load);
}

ExitStatus Dos::run_host_program(const std::string& name, const std::function<void()>& body) {
    return execute(
        upper(name), "", [&body](Machine&, const ProgramStart&) { body(); }, host_program_paragraphs);
}

std::uint16_t Dos::make_environment(const std::string& name) {
    const ArenaResult block = m_arena.allocate(environment_paragraphs, dos_owner);
    if (block.error != 0) {
        return 0;
    }
    std::string text(environment_strings);
    text += std::string("\x01\x00", 2) + "A:\\" + name + ".COM" + '\0';
    text.resize(std::min<std::size_t>(text.size(), environment_paragraphs * 16u));
    m_machine.memory().fill(FarPtr::at(block.segment, 0), environment_paragraphs * 16u, 0);
    m_machine.memory().write_block(FarPtr::at(block.segment, 0),
                                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return block.segment;
}

void Dos::write_psp(std::uint16_t psp, std::uint16_t block_end, std::uint16_t environment, const std::string& tail) {
    Memory& mem = m_machine.memory();
    mem.fill(FarPtr::at(psp, 0), psp_paragraphs * 16u, 0);
    mem.write16(FarPtr::at(psp, psp_field::int20), 0x20CD);
    mem.write16(FarPtr::at(psp, psp_field::memory_top), block_end);
    for (std::uint8_t i = 0; i < 3; ++i) {
        mem.write_far(FarPtr::at(psp, static_cast<std::uint16_t>(psp_field::terminate_vector + 4 * i)),
                      m_machine.vector(static_cast<std::uint8_t>(0x22 + i)));
    }
    mem.write16(FarPtr::at(psp, psp_field::parent), m_current_psp == 0 ? psp : m_current_psp);
    constexpr std::uint8_t standard_handles[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                   0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    mem.write_block(FarPtr::at(psp, psp_field::handles), standard_handles);
    mem.write16(FarPtr::at(psp, psp_field::environment), environment);
    mem.write16(FarPtr::at(psp, psp_field::handle_count), 20);
    mem.write_far(FarPtr::at(psp, psp_field::handle_table), FarPtr::at(psp, psp_field::handles));
    constexpr std::uint8_t dos_call[3] = {0xCD, 0x21, 0xCB};
    mem.write_block(FarPtr::at(psp, psp_field::dos_call), dos_call);
    const std::size_t length = std::min<std::size_t>(tail.size(), 126);
    mem.write8(FarPtr::at(psp, psp_field::tail), static_cast<std::uint8_t>(length));
    mem.write_block(FarPtr::at(psp, psp_field::tail + 1),
                    std::span(reinterpret_cast<const std::uint8_t*>(tail.data()), length));
    mem.write8(FarPtr::at(psp, static_cast<std::uint16_t>(psp_field::tail + 1 + length)), 0x0D);
}

ExitStatus Dos::execute(const std::string& name, const std::string& tail, const ProgramBody& body,
                        std::optional<std::uint16_t> paragraphs_wanted) {
    const std::uint16_t environment = make_environment(name);
    const ArenaResult block = environment == 0    ? ArenaResult{dos_error::not_enough_memory, 0, 0}
                              : paragraphs_wanted ? m_arena.allocate(*paragraphs_wanted, dos_owner)
                                                  : m_arena.allocate_largest(dos_owner);
    if (block.error != 0 || m_arena.size_of(block.segment) < psp_paragraphs + 1) {
        if (environment != 0) {
            m_arena.free(environment);
        }
        if (block.error == 0) {
            m_arena.free(block.segment);
        }
        write_stdout("Program too big to fit in memory\r\n");
        return ExitStatus{dos_error::not_enough_memory, Termination::normal};
    }
    const std::uint16_t psp = block.segment;
    const std::uint16_t paragraphs = m_arena.size_of(psp);
    m_arena.set_owner(psp, psp);
    m_arena.set_owner(environment, psp);
    write_psp(psp, static_cast<std::uint16_t>(psp + paragraphs), environment, tail);

    Registers& r = m_machine.cpu();
    const Registers parent = r;
    const std::uint16_t parent_psp = m_current_psp;
    const Machine::StackLimit parent_stack = m_machine.stack_limit();
    m_current_psp = psp;
    r.cs = r.ds = r.es = r.ss = psp;
    r.sp = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFE, paragraphs * 16u - 2));
    m_machine.set_stack_limit({psp, stack_floor});

    ExitStatus status;
    try {
        body(m_machine, ProgramStart{psp, paragraphs, name, tail});
    } catch (const ProgramExit& exit) {
        if (exit.psp != psp) {
            throw;
        }
        status = exit.status;
    }

    if (status.how != Termination::resident) {
        release_program(psp);
    }
    for (std::uint8_t i = 0; i < 3; ++i) {
        m_machine.set_vector(static_cast<std::uint8_t>(0x22 + i),
                             m_machine.memory().read_far(
                                 FarPtr::at(psp, static_cast<std::uint16_t>(psp_field::terminate_vector + 4 * i))));
    }
    m_current_psp = parent_psp;
    r = parent;
    m_machine.set_stack_limit(parent_stack);
    return status;
}

void Dos::release_program(std::uint16_t psp) {
    m_files.close_all(psp);
    m_arena.free_owned_by(
        psp, [this](std::uint16_t segment, std::uint16_t paragraphs) { forget_routines(segment, 0, paragraphs); });
}

void Dos::forget_routines(std::uint16_t segment, std::uint16_t from, std::uint16_t to) {
    const LinearAddress first = FarPtr::at(static_cast<std::uint16_t>(segment + from), 0).linear();
    const std::uint32_t size = (to - from) * 16u;
    m_machine.remove_routines(first, size);
    if (CodeRunner* processor = m_machine.code_runner()) {
        processor->remove_code(first, size);
    }
}

void Dos::terminate(std::uint8_t code, Termination how) {
    throw ProgramExit{m_current_psp, {code, how}};
}

void Dos::int21() {
    Registers& r = m_machine.cpu();
    Memory& mem = m_machine.memory();
    switch (r.ah()) {
        case dos_function::character_input:
        case dos_function::direct_input:
        case dos_function::input_no_echo: {
            char caller[24];
            std::snprintf(caller, sizeof caller, "INT 21h function %02Xh", r.ah());
            const Key key = m_machine.keyboard().take(m_machine, caller);
            r.set_al(key.character);
            if (r.ah() == dos_function::character_input && key.character != 0) {
                write_stdout(std::string_view(reinterpret_cast<const char*>(&key.character), 1));
            }
            break;
        }
        case dos_function::direct_console:
            if (r.dl() != 0xFF) {
                const char c = static_cast<char>(r.dl());
                write_stdout(std::string_view(&c, 1));
                r.set_al(r.dl());
            } else if (m_machine.keyboard().sense()) {
                r.set_al(m_machine.keyboard().take(m_machine).character);
                r.flags &= static_cast<std::uint16_t>(~flag::zero);
            } else {
                r.set_al(0);
                r.flags |= flag::zero;
            }
            break;
        case dos_function::input_status:
            r.set_al(m_machine.keyboard().sense() ? 0xFF : 0x00);
            break;
        case dos_function::character_output: {
            const char c = static_cast<char>(r.dl());
            m_machine.charge_caller(DosFiles::console_byte_cost);
            write_stdout(std::string_view(&c, 1));
            r.set_al(r.dl());
            break;
        }
        case dos_function::string_output: {
            std::string text;
            for (std::uint32_t i = 0; i < 0x10000; ++i) {
                const std::uint8_t c = mem.read8(FarPtr::at(r.ds, r.dx) + i);
                if (c == '$') {
                    break;
                }
                text += static_cast<char>(c);
            }
            m_machine.charge_caller(DosFiles::console_byte_cost * text.size());
            write_stdout(text);
            r.set_al('$');
            break;
        }
        case dos_function::set_vector:
            m_machine.set_vector(r.al(), FarPtr::at(r.ds, r.dx));
            break;
        case dos_function::get_version:  // 3.30
            r.ax = 0x1E03;
            r.bx = 0;
            r.cx = 0;
            break;
        case dos_function::keep_resident: {  // DX paragraphs
            const std::uint16_t paragraphs = m_arena.size_of(m_current_psp);
            const std::uint16_t kept = std::max<std::uint16_t>(r.dx, 6);
            if (m_arena.resize(m_current_psp, kept).error == 0 && kept < paragraphs) {
                forget_routines(m_current_psp, kept, paragraphs);
            }
            terminate(r.al(), Termination::resident);
        }
        case dos_function::get_vector: {
            const FarPtr v = m_machine.vector(r.al());
            r.es = v.segment;
            r.bx = v.offset;
            break;
        }
        case dos_function::create_file:
        case dos_function::open_file:
        case dos_function::close_file:
        case dos_function::read_file:
        case dos_function::write_handle:
        case dos_function::seek_file:
        case dos_function::get_free_space:
            m_files.call(m_current_psp);
            break;
        case dos_function::allocate_block:
            allocate();
            break;
        case dos_function::free_block: {
            const std::uint16_t paragraphs = m_arena.size_of(r.es);
            const std::uint16_t error = m_arena.free(r.es);
            r.set_carry(error != 0);
            if (error != 0) {
                r.ax = error;
            } else {
                forget_routines(r.es, 0, paragraphs);
            }
            break;
        }
        case dos_function::resize_block: {
            const std::uint16_t paragraphs = m_arena.size_of(r.es);
            const ArenaResult result = m_arena.resize(r.es, r.bx);
            r.set_carry(result.error != 0);
            if (result.error != 0) {
                r.ax = result.error;
                r.bx = result.largest;
            } else if (r.bx < paragraphs) {
                forget_routines(r.es, r.bx, paragraphs);
            }
            break;
        }
        case dos_function::exit_with_code:
            terminate(r.al(), Termination::normal);
        case dos_function::get_psp:
        case dos_function::get_psp_address:
            r.bx = m_current_psp;
            break;
        default:  // functions this DOS does not have return AL = 0, as MS-DOS does
            r.set_al(0);
            break;
    }
}

void Dos::allocate() {
    Registers& r = m_machine.cpu();
    const ArenaResult result = m_arena.allocate(r.bx, m_current_psp);
    r.set_carry(result.error != 0);
    if (result.error != 0) {
        r.ax = result.error;
        r.bx = result.largest;
    } else {
        r.ax = result.segment;
    }
}

}  // namespace lumo3d::pc98
