#pragma once

// Bounded text handling for everything that crosses the host boundary. Capacities are in bytes
// and include the terminating zero, so a capacity of 24 holds 23 characters.

#include <cstddef>
#include <cstring>

namespace kleo::vst
{
// Length of a text that may not be terminated within `limit` bytes; never reads past them.
inline std::size_t boundedLength(const char* text, std::size_t limit)
{
    if (text == nullptr)
        return 0;
    const void* end = std::memchr(text, 0, limit);
    return end ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : limit;
}

// Copies as much of `src` as fits and always terminates `dst` (when capacity > 0). A null
// source gives the empty text. Answers the number of characters copied.
inline std::size_t copyText(char* dst, std::size_t capacity, const char* src)
{
    if (dst == nullptr || capacity == 0)
        return 0;
    const std::size_t n = boundedLength(src, capacity - 1);
    if (n > 0)
        std::memmove(dst, src, n);
    dst[n] = 0;
    return n;
}

// A zeroed scratch buffer handed to the plug-in's text virtuals in place of the host's own
// buffer, so the plug-in writes into memory we own and the host gets a bounded, terminated copy.
struct TextScratch
{
    static constexpr std::size_t kCapacity = 256;
    char text[kCapacity] = {};

    // Terminates whatever the plug-in wrote and copies at most `capacity` bytes to `dst`.
    void copyTo(void* dst, std::size_t capacity)
    {
        text[kCapacity - 1] = 0;
        copyText(static_cast<char*>(dst), capacity, text);
    }
};
} // namespace kleo::vst
