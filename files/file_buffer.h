// The stream buffer under a File: a filebuf that also moves runs of bytes
// between its own areas and the caller, one byte at a time.
#pragma once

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
        char* p = gptr();
        char* const end = egptr();
        uint16_t k = 0;
        while (k < n && p < end) {
            const char c = *p++;
            to[k++] = c;
            if (c == '\0') break;
        }
        setg(eback(), p, end);
        return k;
    }

    // Copies bytes into the put area until n are given or the area is
    // full; returns how many.
    uint16_t give(const char* from, uint16_t n)
    {
        char* p = pptr();
        char* const end = epptr();
        uint16_t k = 0;
        while (k < n && p < end) *p++ = from[k++];
        pbump(static_cast<int>(k));
        return k;
    }
};
