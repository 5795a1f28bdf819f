#include "pc98/dos/dos_files.hpp"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc98/dos/dos.hpp"
#include "pc98/machine.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::uint16_t psp_handle_count = 0x32;
constexpr std::uint16_t psp_handle_table = 0x34;
constexpr std::uint8_t access_mode_bits = 0x07;
constexpr std::uint16_t longest_path = 128;  // DOS's limit for a path, its zero included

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
        ::close(m_files[index]->descriptor);
        m_files[index].reset();
    }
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
        default:
            fail(dos_error::invalid_function);
            break;
    }
}

void DosFiles::open_or_create(std::uint16_t psp, bool create) {
    Registers& r = m_machine.cpu();
    Memory& mem = m_machine.memory();
    std::string path;
    for (std::uint16_t i = 0; i < longest_path; ++i) {
        const char c = static_cast<char>(mem.read8(FarPtr::at(r.ds, r.dx) + i));
        if (c == '\0') {
            break;
        }
        path += c;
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
    if (!m_drive) {
        fail(dos_error::path_not_found);
        return;
    }
    const FileAccess access = create ? FileAccess::read_write : static_cast<FileAccess>(mode);
    const DriveResult opened = create ? m_drive->create(path) : m_drive->open(path, access);
    if (opened.error != 0) {
        fail(opened.error);
        return;
    }
    *slot = OpenFile{opened.descriptor, access};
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
}

void DosFiles::read(std::uint16_t psp) {
    Registers& r = m_machine.cpu();
    const Handle h = find_handle(psp, r.bx);
    if (h.error != 0) {
        fail(h.error);
        return;
    }
    if (h.system < first_file_entry) {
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
    if (h.system < first_file_entry) {
        if (static_cast<Device>(h.system) == Device::con) {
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
    if (bytes.empty()) {  // a write of no bytes sets the file's length to the position
        const off_t position = ::lseek(file.descriptor, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(file.descriptor, position) != 0) {
            fail(dos_error::access_denied);
            return;
        }
        r.ax = 0;
        return;
    }
    std::size_t put = 0;
    while (put < bytes.size()) {
        const ssize_t n = ::write(file.descriptor, bytes.data() + put, bytes.size() - put);
        if (n <= 0) {
            break;
        }
        put += static_cast<std::size_t>(n);
    }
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
    if (h.system < first_file_entry) {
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
    if (current < 0 || base < 0 || target < 0 || target > std::int64_t{0xFFFFFFFF} ||
        ::lseek(file.descriptor, static_cast<off_t>(target), SEEK_SET) < 0) {
        fail(dos_error::invalid_function);
        return;
    }
    r.ax = static_cast<std::uint16_t>(target);
    r.dx = static_cast<std::uint16_t>(target >> 16);
}

}  // namespace lumo3d::pc98
