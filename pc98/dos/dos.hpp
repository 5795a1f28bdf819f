#pragma once
// The machine's MS-DOS: interrupt 21h with the functions programs of this machine use, the
// memory arena, program loading with a PSP and an environment, termination (also staying
// resident) and the divide-overflow handler on vector 0. Programs are either native (C++
// bodies registered by name) or host code run as a program of its own (a client application
// driven from the host, such as a script).
//
// Termination unwinds: the DOS functions that end a program throw ProgramExit, which the
// loader of that program catches, so a terminating call never returns into the program.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/address.hpp"
#include "pc98/dos/dos_files.hpp"
#include "pc98/dos/memory_arena.hpp"
#include "pc98/memory_map.hpp"

namespace lumo3d::pc98 {

class Machine;

enum class Termination : std::uint8_t { normal, resident, divide_error };

struct ExitStatus {
    std::uint8_t code = 0;
    Termination how = Termination::normal;
    bool operator==(const ExitStatus&) const = default;
};

// Thrown by the terminating DOS functions; caught by whoever loaded program `psp`.
struct ProgramExit {
    std::uint16_t psp = 0;
    ExitStatus status;
};

struct ProgramStart {
    std::uint16_t psp = 0;
    std::uint16_t block_paragraphs = 0;  // the program's memory block, from its PSP on
    std::string name;
    std::string tail;  // the command tail as DOS stores it: everything after the name
};

using ProgramBody = std::function<void(Machine&, const ProgramStart&)>;

// The functions of interrupt 21h this DOS has (AH on entry); any other returns AL = 0. The
// keyboard input functions read the keyboard BIOS's keys (pc98/keyboard.hpp), as the console
// does: AL is the key's character, 00h for a key without one.
namespace dos_function {
inline constexpr std::uint8_t character_input = 0x01;  // waits for a key, echoes it
inline constexpr std::uint8_t character_output = 0x02;
inline constexpr std::uint8_t direct_console = 0x06;  // DL = FFh: a key if one waits (ZF = 0)
inline constexpr std::uint8_t direct_input = 0x07;    // waits for a key, no echo
inline constexpr std::uint8_t input_no_echo = 0x08;   // waits for a key, no echo
inline constexpr std::uint8_t input_status = 0x0B;    // AL = FFh when a key waits, else 00h
inline constexpr std::uint8_t string_output = 0x09;   // up to '$'
inline constexpr std::uint8_t set_vector = 0x25;
inline constexpr std::uint8_t get_version = 0x30;
inline constexpr std::uint8_t keep_resident = 0x31;  // terminate and stay resident
inline constexpr std::uint8_t get_vector = 0x35;
inline constexpr std::uint8_t get_free_space = 0x36;  // of a drive
inline constexpr std::uint8_t create_file = 0x3C;
inline constexpr std::uint8_t open_file = 0x3D;
inline constexpr std::uint8_t close_file = 0x3E;
inline constexpr std::uint8_t read_file = 0x3F;
inline constexpr std::uint8_t write_handle = 0x40;  // to a file or a device
inline constexpr std::uint8_t seek_file = 0x42;
inline constexpr std::uint8_t allocate_block = 0x48;
inline constexpr std::uint8_t free_block = 0x49;
inline constexpr std::uint8_t resize_block = 0x4A;
inline constexpr std::uint8_t exit_with_code = 0x4C;
inline constexpr std::uint8_t get_psp = 0x51;
inline constexpr std::uint8_t get_psp_address = 0x62;  // the same answer as 51h
}  // namespace dos_function

// The exit code DOS's divide-overflow handler ends a program with.
inline constexpr std::uint8_t divide_overflow_exit_code = 0xFF;

class Dos {
public:
    explicit Dos(Machine& machine, memory_map::DosMemory memory = memory_map::DosMemory::below_client_area);

    void add_program(const std::string& name, ProgramBody body);
    // The folder whose .COM files are programs: a command name NAME is looked up first as
    // FOLDER/NAME.COM (the file name in any case, a regular file, never through a symbolic
    // link) and runs as a real program on the machine's processor; only then among the native
    // programs.
    void set_program_folder(std::filesystem::path folder) { m_program_folder = std::move(folder); }
    // The drive A: of the file functions: `folder` and nothing outside it, with `free_bytes` of
    // free space. Without one, every open and create of a file fails with "path not found".
    // Throws std::system_error when the folder cannot be opened.
    void set_drive(const std::filesystem::path& folder, std::uint64_t free_bytes = DosDrive::default_free_bytes) {
        m_files.set_drive(std::make_unique<DosDrive>(folder, free_bytes));
    }
    DosFiles& files() { return m_files; }
    // Whether `folder` holds NAME.COM for the command name `name` (upper case, no extension).
    static bool has_program_file(const std::filesystem::path& folder, const std::string& name);
    // Runs a command line at the prompt, "LUMO3D R"; nullopt when no such program exists (DOS
    // prints its message then).
    std::optional<ExitStatus> run_command(std::string_view line);
    // Runs host code as a program of its own, with a PSP, an environment and a stack.
    ExitStatus run_host_program(const std::string& name, const std::function<void()>& body);

    std::uint16_t current_psp() const { return m_current_psp; }
    // What DOS keeps outside the machine's memory, kept to be put back (Machine::restore). The
    // programs, the program folder and the drive are its make-up, not its state, and stay.
    // Open files cannot be kept (a host file's position is not DOS's to copy): save() throws
    // std::logic_error while a file is open, and restore() closes every file opened since.
    struct Saved {
        std::uint16_t current_psp = 0;
    };
    Saved save() const;
    void restore(const Saved& saved);
    MemoryArena& arena() { return m_arena; }
    // The routine every otherwise unused vector points at: it returns at once.
    FarPtr unused_vector_routine() const { return m_unused_vector; }
    void write_stdout(std::string_view bytes);

private:
    // A program gets the largest free block, as a .COM does, unless it asks for less.
    ExitStatus execute(const std::string& name, const std::string& tail, const ProgramBody& body,
                       std::optional<std::uint16_t> paragraphs = std::nullopt);
    std::uint16_t make_environment(const std::string& name);
    void write_psp(std::uint16_t psp, std::uint16_t block_end, std::uint16_t environment, const std::string& tail);
    void release_program(std::uint16_t psp);
    // Memory given back to DOS takes the routines whose stubs lie in it along, and the code a
    // program loaded there: paragraphs [from, to) of the block at `segment`.
    void forget_routines(std::uint16_t segment, std::uint16_t from, std::uint16_t to);
    [[noreturn]] void terminate(std::uint8_t code, Termination how);

    void int21();
    void allocate();

    void run_com_image(Machine& m, const ProgramStart& start, const std::vector<std::uint8_t>& image, bool too_big);

    Machine& m_machine;
    MemoryArena m_arena;
    DosFiles m_files;
    std::map<std::string, ProgramBody> m_programs;
    std::optional<std::filesystem::path> m_program_folder;
    std::uint16_t m_current_psp = 0;
    FarPtr m_unused_vector;
};

}  // namespace lumo3d::pc98
