#pragma once
// Shared by the fuzz targets: the input as the texts the parsers take, and a
// check that stops the run with a message when an invariant breaks (the
// fuzzer then keeps the input as a crash).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                                          \
    do                                                                                                 \
    {                                                                                                  \
        if (!(condition))                                                                              \
        {                                                                                              \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                              \
        }                                                                                              \
    } while (0)

namespace fuzz
{
// Reads the input front to back: small numbers first, the rest as text.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint32_t Word()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    bool Empty() const { return m_at >= m_size; }

    // Bytes up to the next NUL (dropped) or the end.
    std::string Narrow()
    {
        std::string text;
        while (m_at < m_size && m_data[m_at] != 0)
            text.push_back(static_cast<char>(m_data[m_at++]));
        if (m_at < m_size)
            ++m_at;
        return text;
    }
    // UTF-16LE units up to the next NUL unit or the end, as the registry, skin
    // tables and command lines hand them over. No unit is NUL.
    std::wstring Wide()
    {
        std::wstring text;
        while (m_at + 1 < m_size)
        {
            const wchar_t unit = static_cast<wchar_t>(m_data[m_at] | (m_data[m_at + 1] << 8));
            m_at += 2;
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        if (m_at + 1 == m_size)
            ++m_at;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace fuzz
