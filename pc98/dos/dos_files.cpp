#include "pc98/dos/dos_files.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::uint16_t psp_handle_count = 0x32;
constexpr std::uint16_t psp_handle_table = 0x34;
constexpr std::uint8_t access_mode_bits = 0x07;
constexpr std::uint16_t longest_path = 128;  // DOS's limit for a path, its zero included

// What a byte moved to or from a disk file costs a program's instruction budget
// (Machine::charge_caller): about what a string move takes.
constexpr std::uint64_t file_byte_cost = 1;

// The drive's geometry as INT 21h 36h reports it: clusters of 4 sectors of 1024 bytes.
constexpr std::uint16_t bytes_per_sector = 1024;
constexpr std::uint16_t sectors_per_cluster = 4;
constexpr std::uint16_t no_such_drive = 0xFFFF;
constexpr std::uint8_t default_drive = 0;
constexpr std::uint8_t drive_a = 1;

// The folder DOS keeps its devices in, besides every other: "\DEV\CON".
const std::string device_folder = "DEV";

enum class SeekOrigin : std::uint8_t { start = 0, current = 1, end = 2 };

}  // namespace

DosFiles::~DosFiles() {
    close_every_file();
}

void DosFiles::close_every_file() {
    for (std::uint8_t i = first_file_entry; i < system_files; ++i) {
        close_system_entry(i);
    }
}

std::size_t DosFiles::open_files() const {
    return static_cast<std::size_t>(
        std::count_if(m_files.begin() + first_file_entry, m_files.end(), [](const auto& f) { return f.has_value(); }));
}

void DosFiles::fail(std::uint16_t error) {
    Registers& r = m_machine.cpu();
    r.ax = error;
    r.set_carry(true);
}

void DosFiles::close_system_entry(std::uint8_t index) {
    if (index >= first_file_entry && index < system_files && m_files[index]) {
        if (m_files[index]->descriptor >= 0) {
            ::close(m_files[index]->descriptor);
        }
        m_files[index].reset();
    }
}

std::optional<DosDevice> DosFiles::device_at(std::uint8_t system) const {
    constexpr std::array<DosDevice, first_file_entry> standard = {DosDevice::aux, DosDevice::con, DosDevice::prn};
    if (system < first_file_entry) {
        return standard[system];
    }
    return m_files[system] ? m_files[system]->device : std::nullopt;
}

DosFiles::Handle DosFiles::find_handle(std::uint16_t psp, std::uint16_t handle) const {
    const Memory& mem = m_machine.memory();
    const std::uint16_t count = mem.read16(FarPtr::at(psp, psp_handle_count));
    if (handle >= count) {
        return {dos_error::invalid_handle, {}, 0};
    }
    const FarPtr entry = mem.read_far(FarPtr::at(psp, psp_handle_table)) + handle;
    const std::uint8_t system = mem.read8(entry);
    const bool device = system < first_file_entry;
    if (system >= system_files || (!device && !m_files[system])) {
        return {dos_error::invalid_handle, entry, system};
    }
    return {0, entry, system};
}

void DosFiles::call(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    r.set_carry(false);
    switch (r.ah()) {
        case dos_function::create_file:
            open_or_create(psp, true);
            break;
        case dos_function::open_file:
            open_or_create(psp, false);
            break;
        case dos_function::close_file:
            close(psp);
            break;
        case dos_function::read_file:
            read(psp);
            break;
        case dos_function::write_handle:
            write(psp);
            break;
        case dos_function::seek_file:
            seek(psp);
            break;
        case dos_function::get_free_space:
            free_space();
            break;
        default:
            fail(dos_error::invalid_function);
            break;
    }
}

void DosFiles::open_or_create(std::uint16_t psp, bool create) {
    Registers& r = m_machine.cpu();
    Memory& mem = m_machine.memory();
    std::string text;
    for (std::uint16_t i = 0; i < longest_path; ++i) {
        const char c = static_cast<char>(mem.read8(FarPtr::at(r.ds, r.dx) + i));
        if (c == '\0') {
            break;
        }
        text += c;
    }
    const std::uint8_t mode = r.al() & access_mode_bits;
    if (!create && mode > static_cast<std::uint8_t>(FileAccess::read_write)) {
        fail(dos_error::invalid_access);
        return;
    }
    // A free handle and a free file before the host is asked, so nothing is opened in vain.
    const std::uint16_t count = mem.read16(FarPtr::at(psp, psp_handle_count));
    const FarPtr table = mem.read_far(FarPtr::at(psp, psp_handle_table));
    std::optional<std::uint16_t> handle;
    for (std::uint16_t h = 0; h < count && h < 0xFF; ++h) {
        if (mem.read8(table + h) == free_entry) {
            handle = h;
            break;
        }
    }
    const auto slot =
        std::find_if(m_files.begin() + first_file_entry, m_files.end(), [](const auto& f) { return !f.has_value(); });
    if (!handle || slot == m_files.end()) {
        fail(dos_error::too_many_open_files);
        return;
    }
    const auto parsed = parse_dos_path(text);
    if (const auto* error = std::get_if<std::uint16_t>(&parsed)) {
        fail(*error);
        return;
    }
    const DosPath& path = std::get<DosPath>(parsed);
    const FileAccess access = create ? FileAccess::read_write : static_cast<FileAccess>(mode);
    OpenFile opened{-1, path.device, access, psp};
    if (path.device) {
        // A device is in every folder there is, and in \DEV.
        const bool anywhere = path.folders.empty() || path.folders == std::vector<std::string>{device_folder};
        const std::uint16_t error = anywhere ? 0 : m_drive ? m_drive->find_folders(path) : dos_error::path_not_found;
        if (error != 0) {
            fail(error);
            return;
        }
    } else {
        if (!m_drive) {
            fail(dos_error::path_not_found);
            return;
        }
        const DriveResult file = create ? m_drive->create(path) : m_drive->open(path, access);
        if (file.error != 0) {
            fail(file.error);
            return;
        }
        opened.descriptor = file.descriptor;
    }
    *slot = opened;
    mem.write8(table + *handle, static_cast<std::uint8_t>(slot - m_files.begin()));
    r.ax = *handle;
}

void DosFiles::close(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    const Handle h = find_handle(psp, r.bx);
    if (h.error != 0) {
        fail(h.error);
        return;
    }
    close_system_entry(h.system);
    m_machine.memory().write8(h.entry, free_entry);
}

void DosFiles::close_all(std::uint16_t psp) {
    const Memory& mem = m_machine.memory();
    const std::uint16_t count = std::min<std::uint16_t>(mem.read16(FarPtr::at(psp, psp_handle_count)), 0xFF);
    for (std::uint16_t handle = 0; handle < count; ++handle) {
        const Handle h = find_handle(psp, handle);
        if (h.error == 0) {
            close_system_entry(h.system);
            m_machine.memory().write8(h.entry, free_entry);
        }
    }
    for (std::uint8_t i = first_file_entry; i < system_files; ++i) {
        if (m_files[i] && m_files[i]->owner == psp) {
            close_system_entry(i);
        }
    }
}

void DosFiles::read(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    const Handle h = find_handle(psp, r.bx);
    if (h.error != 0) {
        fail(h.error);
        return;
    }
    if (device_at(h.system)) {
        r.ax = 0;
        return;
    }
    const OpenFile& file = *m_files[h.system];
    if (file.access == FileAccess::write) {
        fail(dos_error::access_denied);
        return;
    }
    std::vector<std::uint8_t> bytes(r.cx);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.descriptor, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    m_machine.charge_caller(file_byte_cost * got);
    m_machine.memory().write_block(FarPtr::at(r.ds, r.dx), std::span(bytes.data(), got));
    r.ax = static_cast<std::uint16_t>(got);
}

void DosFiles::write(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    const Handle h = find_handle(psp, r.bx);
    if (h.error != 0) {
        fail(h.error);
        return;
    }
    std::vector<std::uint8_t> bytes(r.cx);
    m_machine.memory().read_block(FarPtr::at(r.ds, r.dx), bytes);
    if (const std::optional<DosDevice> device = device_at(h.system)) {
        if (*device == DosDevice::con) {
            m_machine.charge_caller(console_byte_cost * bytes.size());
            m_machine.console().write(bytes);
        }
        r.ax = r.cx;
        return;
    }
    const OpenFile& file = *m_files[h.system];
    if (file.access == FileAccess::read) {
        fail(dos_error::access_denied);
        return;
    }
    write_file(file, bytes);
}

// What fits of `bytes` at the file's position: the file ends at 4 GB - 1 bytes at most, and
// grows by no more than the drive's free space. A write of no bytes sets the file's length to
// the position.
void DosFiles::write_file(const OpenFile& file, std::span<const std::uint8_t> bytes) {
    Registers& r = m_machine.cpu();
    struct stat st {};
    const off_t position = ::lseek(file.descriptor, 0, SEEK_CUR);
    if (position < 0 || ::fstat(file.descriptor, &st) != 0 || !m_drive) {
        fail(dos_error::access_denied);
        return;
    }
    const auto at = static_cast<std::uint64_t>(position);
    const auto length = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t free = m_drive->free_bytes();
    const std::uint64_t last_end = std::min(DosDrive::largest_file, length + std::min(free, DosDrive::largest_file));
    if (bytes.empty()) {
        // A length the drive has no room for is refused, and the file stays as it was.
        if (at > std::max(last_end, length) || ::ftruncate(file.descriptor, position) != 0) {
            fail(dos_error::access_denied);
            return;
        }
        m_drive->resized(length, at);
        r.ax = 0;
        return;
    }
    const std::size_t wanted =
        at >= last_end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), last_end - at));
    std::size_t put = 0;
    while (put < wanted) {
        const ssize_t n = ::write(file.descriptor, bytes.data() + put, wanted - put);
        if (n <= 0) {
            break;
        }
        put += static_cast<std::size_t>(n);
    }
    m_machine.charge_caller(file_byte_cost * put);
    m_drive->resized(length, std::max(length, at + put));
    // A full disk is no error in DOS: AX tells how much was written.
    r.ax = static_cast<std::uint16_t>(put);
}

void DosFiles::seek(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    const Handle h = find_handle(psp, r.bx);
    if (h.error != 0) {
        fail(h.error);
        return;
    }
    if (r.al() > static_cast<std::uint8_t>(SeekOrigin::end)) {
        fail(dos_error::invalid_function);
        return;
    }
    if (device_at(h.system)) {
        r.ax = 0;
        r.dx = 0;
        return;
    }
    const OpenFile& file = *m_files[h.system];
    const auto origin = static_cast<SeekOrigin>(r.al());
    // CX:DX is the distance; from the current position or the end it is signed.
    const std::uint32_t distance = (std::uint32_t{r.cx} << 16) | r.dx;
    const std::int64_t signed_distance =
        origin == SeekOrigin::start ? std::int64_t{distance} : std::int64_t{static_cast<std::int32_t>(distance)};
    struct stat st {};
    const off_t current = ::lseek(file.descriptor, 0, SEEK_CUR);
    const off_t base = origin == SeekOrigin::start          ? 0
                       : origin == SeekOrigin::current      ? current
                       : ::fstat(file.descriptor, &st) == 0 ? st.st_size
                                                            : -1;
    const std::int64_t target = std::int64_t{base} + signed_distance;
    // A position before the start or past 4 GB is refused, and the position stays as it was.
    if (current < 0 || base < 0 || target < 0 || target > std::int64_t{DosDrive::largest_file} ||
        ::lseek(file.descriptor, static_cast<off_t>(target), SEEK_SET) < 0) {
        fail(dos_error::invalid_function);
        return;
    }
    r.ax = static_cast<std::uint16_t>(target);
    r.dx = static_cast<std::uint16_t>(target >> 16);
}

// DL = the drive (0 the current one, 1 A:): AX sectors a cluster, BX free clusters, CX bytes a
// sector, DX clusters in all; AX = FFFFh for a drive there is not.
void DosFiles::free_space() {
    Registers& r = m_machine.cpu();
    if (!m_drive || (r.dl() != default_drive && r.dl() != drive_a)) {
        r.ax = no_such_drive;
        return;
    }
    constexpr std::uint64_t cluster = std::uint64_t{bytes_per_sector} * sectors_per_cluster;
    const auto clusters = [](std::uint64_t bytes) {
        return static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes / cluster, 0xFFFF));
    };
    r.ax = sectors_per_cluster;
    r.bx = clusters(m_drive->free_bytes());
    r.cx = bytes_per_sector;
    r.dx = clusters(m_drive->capacity());
}

}  // namespace lumo3d::pc98
