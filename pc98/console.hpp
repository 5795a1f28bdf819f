#pragma once
// The console device behind DOS standard output. It hands each write to a listener as it
// happens, so the host can show it in order with the trace, and keeps the exact bytes written
// last (Shift-JIS text with the console's escape sequences) in bounded memory: a program that
// writes for ever costs the host no more than this. Every byte ever written is counted and
// goes into a digest, so two consoles can be compared whole. ConsoleRenderer turns the bytes
// into terminal text.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace lumo3d::pc98 {

class Console {
public:
    using Listener = std::function<void(std::span<const std::uint8_t>)>;
    // At least this many of the last bytes are kept: many screens of text, more than any test or
    // report reads back, and at most twice as many are held.
    static constexpr std::size_t kept_bytes = 256 * 1024;

    void write(std::span<const std::uint8_t> bytes);
    // The bytes written last: all of them while fewer than kept_bytes were written, else at
    // least the last kept_bytes.
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    // How many bytes were ever written; a position in that count marks a moment of the output.
    std::uint64_t written() const { return m_written; }
    // The bytes written since `position` (an earlier written()), as far as they are still kept.
    std::vector<std::uint8_t> bytes_since(std::uint64_t position) const;
    // A digest of every byte ever written (64-bit FNV-1a), in order.
    std::uint64_t digest() const { return m_digest; }
    void set_listener(Listener listener) { m_listener = std::move(listener); }

    // What the console holds, kept to be put back (Machine::restore); the listener is not told.
    struct Saved {
        std::vector<std::uint8_t> bytes;
        std::uint64_t written = 0;
        std::uint64_t digest = 0;
    };
    Saved save() const { return Saved{m_bytes, m_written, m_digest}; }
    void restore(const Saved& saved);

private:
    static constexpr std::uint64_t digest_start = 0xCBF29CE484222325u;

    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_written = 0;
    std::uint64_t m_digest = digest_start;
    Listener m_listener;
};

}  // namespace lumo3d::pc98
