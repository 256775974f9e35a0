// The stream buffer under a File: a filebuf that also moves runs of bytes
// between its own areas and the caller, one byte at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>

class FileBuffer : public std::filebuf {
public:
    // Copies bytes from the get area into to until n are taken, a NUL byte
    // has been taken or the area is empty; returns how many. The area's
    // pointers are held in locals, so that the byte stores cannot make the
    // loop fetch them again from the object.
    uint16_t take(char* to, uint16_t n)
    {
        const char* const from = gptr();
        const std::size_t m = run(n, egptr() - from);
        std::size_t k = 0;
        // Unrolled, the loop tests its bound once for several bytes.
#pragma GCC unroll 4
        while (k < m) {
            const char c = from[k];
            to[k++] = c;
            if (c == '\0') break;
        }
        gbump(static_cast<int>(k));
        return static_cast<uint16_t>(k);
    }

    // Copies bytes into the put area until n are given or the area is
    // full; returns how many.
    uint16_t give(const char* from, uint16_t n)
    {
        char* const to = pptr();
        const uint16_t m = run(n, epptr() - to);
        for (uint16_t k = 0; k < m; ++k) to[k] = from[k];
        pbump(m);
        return m;
    }

private:
    // How many of n bytes an area with room bytes left can pass.
    static uint16_t run(uint16_t n, std::ptrdiff_t room)
    {
        return room < n ? static_cast<uint16_t>(room) : n;
    }
};
