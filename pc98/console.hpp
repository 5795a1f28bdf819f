#pragma once
// The console device behind DOS standard output. It keeps the exact bytes written (Shift-JIS
// text with the console's escape sequences) and hands each write to a listener as it happens,
// so the host can show it in order with the trace. ConsoleRenderer turns the bytes into
// terminal text.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lumo3d::pc98 {

class Console {
public:
    using Listener = std::function<void(std::span<const std::uint8_t>)>;

    void write(std::span<const std::uint8_t> bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        if (m_listener) {
            m_listener(bytes);
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    void set_listener(Listener listener) { m_listener = std::move(listener); }
    // Back to the bytes bytes() held before (Machine::restore); the listener is not told.
    void restore(const std::vector<std::uint8_t>& bytes) { m_bytes = bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    Listener m_listener;
};

}  // namespace lumo3d::pc98
