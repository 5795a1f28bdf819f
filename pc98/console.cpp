#include "pc98/console.hpp"

#include <algorithm>

namespace lumo3d::pc98 {

namespace {

constexpr std::uint64_t digest_prime = 0x100000001B3u;

}  // namespace

void Console::write(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        m_digest = (m_digest ^ b) * digest_prime;
    }
    m_written += bytes.size();
    // Past twice the bytes kept, the oldest go, down to those kept: each byte is moved at most
    // once on average, however small the writes.
    if (bytes.size() >= kept_bytes) {
        m_bytes.assign(bytes.end() - static_cast<std::ptrdiff_t>(kept_bytes), bytes.end());
    } else {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    if (m_bytes.size() > 2 * kept_bytes) {
        m_bytes.erase(m_bytes.begin(), m_bytes.end() - static_cast<std::ptrdiff_t>(kept_bytes));
    }
    if (m_listener) {
        m_listener(bytes);
    }
}

std::vector<std::uint8_t> Console::bytes_since(std::uint64_t position) const {
    const std::uint64_t first_kept = m_written - m_bytes.size();
    const std::uint64_t from = std::clamp(position, first_kept, m_written);
    return std::vector<std::uint8_t>(m_bytes.begin() + static_cast<std::ptrdiff_t>(from - first_kept), m_bytes.end());
}

void Console::restore(const Saved& saved) {
    m_bytes = saved.bytes;
    m_written = saved.written;
    m_digest = saved.digest;
}

}  // namespace lumo3d::pc98
