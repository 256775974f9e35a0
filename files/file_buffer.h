// The stream buffer under a File: a filebuf that also moves runs of bytes
// between its own areas and the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>

class FileBuffer : public std::filebuf {
public:
    // Opens the buffer on the open descriptor fd, which it owns from then on
    // (close() closes it); false, with fd still the caller's, when it cannot
    // be taken. These are the steps of the library's own stdio_filebuf
    // (libstdc++): a file made or checked through its descriptor is read or
    // written through that very descriptor, not opened again by its name.
    bool attach(int fd, std::ios_base::openmode mode)
    {
        if (is_open() || _M_file.sys_open(fd, mode) == nullptr) return false;
        _M_mode = mode;
        _M_allocate_internal_buffer();
        _M_reading = false;
        _M_writing = false;
        _M_set_buffer(-1);
        return true;
    }
    // The descriptor of the open file; -1 when none is open.
    int fd() { return is_open() ? _M_file.fd() : -1; }

    // Copies bytes from the get area into to until n are taken, a NUL byte
    // has been taken or the area is empty; returns how many. The bytes go
    // as one block: the run is measured up to its NUL first.
    uint16_t take(char* to, uint16_t n)
    {
        const char* const from = gptr();
        std::size_t m = run(n, egptr() - from);
        if (m == 0) return 0;  // the area may not be set up yet
        const void* nul = std::memchr(from, '\0', m);
        if (nul != nullptr) m = static_cast<std::size_t>(static_cast<const char*>(nul) - from) + 1;
        std::memcpy(to, from, m);
        gbump(static_cast<int>(m));
        return static_cast<uint16_t>(m);
    }

    // The first of the bytes that the get area holds, to be read in place;
    // n becomes how many of them, at most n. skip(k) then takes k of them.
    const char* get_run(uint16_t& n)
    {
        n = run(n, egptr() - gptr());
        return gptr();
    }
    void skip(uint16_t k) { gbump(k); }

    // Copies bytes into the put area until n are given or the area is
    // full; returns how many.
    uint16_t give(const char* from, uint16_t n)
    {
        const uint16_t m = run(n, epptr() - pptr());
        if (m == 0) return 0;  // the area may not be set up yet
        std::memcpy(pptr(), from, m);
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
