#pragma once
// DOS's file handles: INT 21h functions 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write
// and 42h seek, on the drive A: (pc98/dos/dos_drive.hpp) when the machine has one, and 36h, the
// drive's free space. A program's handles index its job file table (PSP 34h, 32h entries;
// FFh = free), whose entries index this system file table of 20 files: 0 AUX, 1 CON and 2 PRN,
// as the standard handles 0 to 4 (1, 1, 1, 0, 2) name them, and 3 to 19 for files and the
// devices programs open by name. Errors come back as DOS gives them: the carry flag set and the
// code in AX.
//
// The devices: writes to CON go to the console, writes to AUX, PRN, NUL and CLOCK$ are taken and
// dropped; a read from any of them returns nothing (AX = 0), the end of its input (the machine
// has no serial line, printer or clock). A device name opens its device in any folder of the
// drive, as on DOS; without a drive, only the bare name does.
//
// Each system file entry belongs to the program that opened it: when the program ends, DOS
// closes its handles through the job file table its PSP points to, and then every entry of its
// that is still open, whatever became of its table (a program may move it).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "pc98/address.hpp"
#include "pc98/dos/dos_drive.hpp"
#include "pc98/dos/dos_name.hpp"

namespace lumo3d::pc98 {

class Machine;

class DosFiles {
public:
    static constexpr std::size_t system_files = 20;
    static constexpr std::uint8_t free_entry = 0xFF;
    // What a byte written to the console costs a program's instruction budget
    // (Machine::charge_caller): a console draws each character and moves its cursor.
    static constexpr std::uint64_t console_byte_cost = 16;

    explicit DosFiles(Machine& machine) : m_machine(machine) {}
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    void set_drive(std::unique_ptr<DosDrive> drive) { m_drive = std::move(drive); }
    bool has_drive() const { return m_drive != nullptr; }
    DosDrive* drive() { return m_drive.get(); }

    // One of the file functions, for the program whose PSP is `psp`, on the machine's registers.
    void call(std::uint16_t psp);
    // A program ends: every file its handles name is closed, and every other entry it opened
    // (a resident program keeps them).
    void close_all(std::uint16_t psp);
    // The entries open, files and devices opened by name.
    std::size_t open_files() const;
    // Every file closed, whoever opened it: the machine goes back to a state without open files
    // (Machine::restore).
    void close_every_file();

private:
    struct OpenFile {
        int descriptor = -1;              // a host file's, or -1 for a device
        std::optional<DosDevice> device;  // a device opened by name
        FileAccess access = FileAccess::read;
        std::uint16_t owner = 0;  // the PSP of the program that opened it
    };
    static constexpr std::uint8_t first_file_entry = 3;

    struct Handle {
        std::uint16_t error = 0;
        FarPtr entry;             // the handle's byte in the job file table
        std::uint8_t system = 0;  // its system file table index
    };
    Handle find_handle(std::uint16_t psp, std::uint16_t handle) const;
    // The device behind system file entry `system`, if it is one.
    std::optional<DosDevice> device_at(std::uint8_t system) const;

    void open_or_create(std::uint16_t psp, bool create);
    void close(std::uint16_t psp);
    void read(std::uint16_t psp);
    void write(std::uint16_t psp);
    void write_file(const OpenFile& file, std::span<const std::uint8_t> bytes);
    void seek(std::uint16_t psp);
    void free_space();
    void fail(std::uint16_t error);
    void close_system_entry(std::uint8_t index);

    Machine& m_machine;
    std::unique_ptr<DosDrive> m_drive;
    std::array<std::optional<OpenFile>, system_files> m_files{};
};

}  // namespace lumo3d::pc98
