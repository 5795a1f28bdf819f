#pragma once
// DOS's file handles: INT 21h functions 3Ch create, 3Dh open, 3Eh close, 3Fh read, 40h write
// and 42h seek, on the drive A: (pc98/dos/dos_drive.hpp) when the machine has one. A program's
// handles index its job file table (PSP 34h, 32h entries; FFh = free), whose entries index
// this system file table of 20 files: 0 AUX, 1 CON and 2 PRN, as the standard handles 0 to 4
// (1, 1, 1, 0, 2) name them, and 3 to 19 for files. Errors come back as DOS gives them: the
// carry flag set and the code in AX.
//
// The devices: writes to CON go to the console, writes to AUX and PRN are taken and dropped;
// a read from any of them returns nothing (AX = 0), the end of its input.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "pc98/address.hpp"
#include "pc98/dos/dos_drive.hpp"

namespace lumo3d::pc98 {

class Machine;

class DosFiles {
public:
    static constexpr std::size_t system_files = 20;
    static constexpr std::uint8_t free_entry = 0xFF;

    explicit DosFiles(Machine& machine) : m_machine(machine) {}
    ~DosFiles();
    DosFiles(const DosFiles&) = delete;
    DosFiles& operator=(const DosFiles&) = delete;

    void set_drive(std::unique_ptr<DosDrive> drive) { m_drive = std::move(drive); }
    bool has_drive() const { return m_drive != nullptr; }

    // One of the file functions, for the program whose PSP is `psp`, on the machine's registers.
    void call(std::uint16_t psp);
    // A program ends: every file its handles name is closed (a resident program keeps them).
    void close_all(std::uint16_t psp);
    std::size_t open_files() const;
    // Every file closed, whoever opened it: the machine goes back to a state without open files
    // (Machine::restore).
    void close_every_file();

private:
    struct OpenFile {
        int descriptor = -1;
        FileAccess access = FileAccess::read;
    };
    enum class Device : std::uint8_t { aux = 0, con = 1, prn = 2 };
    static constexpr std::uint8_t first_file_entry = 3;

    struct Handle {
        std::uint16_t error = 0;
        FarPtr entry;             // the handle's byte in the job file table
        std::uint8_t system = 0;  // its system file table index
    };
    Handle find_handle(std::uint16_t psp, std::uint16_t handle) const;

    void open_or_create(std::uint16_t psp, bool create);
    void close(std::uint16_t psp);
    void read(std::uint16_t psp);
    void write(std::uint16_t psp);
    void seek(std::uint16_t psp);
    void fail(std::uint16_t error);
    void close_system_entry(std::uint8_t index);

    Machine& m_machine;
    std::unique_ptr<DosDrive> m_drive;
    std::array<std::optional<OpenFile>, system_files> m_files{};
};

}  // namespace lumo3d::pc98
