// The bytes of one fuzz input, taken from the front: the target's choices
// first, then whatever is left as the payload. Past the end every choice
// reads as 0, so that any input, the empty one included, is a valid input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t byte() { return m_position < m_size ? m_data[m_position++] : 0; }

    // Little-endian, as many bytes as the type has.
    template <typename Number>
    Number number()
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(Number); ++i)
            value |= static_cast<std::uint64_t>(byte()) << (8 * i);
        return static_cast<Number>(value);
    }

    // One entry of a table, chosen by the next byte.
    template <typename Entry, std::size_t count>
    const Entry& choose(const Entry (&table)[count])
    {
        return table[byte() % count];
    }

    // Up to count bytes, fewer at the end.
    std::string bytes(std::size_t count)
    {
        const std::size_t n = count < left() ? count : left();
        const std::string out(reinterpret_cast<const char*>(m_data + m_position), n);
        m_position += n;
        return out;
    }

    std::string rest() { return bytes(left()); }
    std::size_t left() const { return m_size - m_position; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_position = 0;
};
