// Norvo's file object: a binary file stream that remembers its name, opens
// under an access kind and an existence condition, and reports status codes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "files/dir_entry.h"

// Open kinds.
enum : int16_t { READ = 0, WRITE = 1, APPEND = 2, READ_WRITE = 3 };
// Existence conditions; every other value acts as EITHER.
enum : int16_t { MUST_EXIST = 0, MUST_BE_NEW = 1, EITHER = 2 };
// Result and status codes.
enum : int16_t {
    CLOSED = 0, OPEN = 1, ERROR = 2, FAILED = 3, NONAME = 4,
    NOFILE = 5, EXISTS = 7, EOF_STATUS = 10, UNDEFINED = 11
};

// Names are DOS-style (see HostName): a drive prefix, backslashes, any case.
class File : public std::fstream {
public:
    File(const char* name, int16_t kind, int16_t existence);
    ~File() override;

    // OPEN, or the failure result of the kind and existence condition:
    // FAILED, NOFILE, EXISTS; NONAME when no name was ever given. A kind
    // outside READ to READ_WRITE opens nothing and gives FAILED.
    int16_t open(const char* name, int16_t kind, int16_t existence);
    int16_t status() const;
    void print_status() const;

    const char* name() const { return name_; }
    // Filled from the file's metadata by each successful open; the date
    // and time texts are empty before that.
    const DirEntry& entry() const { return entry_; }
    const char* date() const { return date_; }
    const char* time() const { return time_; }

    // The date text of a packed date: day, month name, year (" 7-Mar-1980").
    static char* date_text(uint16_t packed_date);
    // The time text of a packed time: "09:05:04".
    static char* time_text(uint16_t packed_time);

    // One byte in: -1 when a state flag is already set or at the end of the
    // file (which sets the end-of-file flag).
    int read_byte() {
        if (rdstate() != goodbit) return -1;
        int c = rdbuf()->sbumpc();
        if (c == traits_type::eof()) setstate(eofbit);
        return c;
    }
    // Hands the byte just read back; clears end-of-file first.
    void put_back(char c) {
        clear(rdstate() & ~eofbit);
        if (rdstate() != goodbit) return;
        if (rdbuf()->sputbackc(c) == traits_type::eof()) setstate(failbit);
    }
    // One byte out; a buffer that cannot take it sets the bad flag.
    void write_byte(char c) {
        if (rdbuf()->sputc(c) == traits_type::eof()) setstate(badbit);
    }

private:
    bool open_host(const std::string& path, int16_t kind, int16_t existence);
    void describe(const std::string& path);
    void set_texts(char* date, char* time);

    char* name_ = nullptr;
    DirEntry entry_;
    char* date_ = nullptr;
    char* time_ = nullptr;
    char* buffer_ = nullptr;  // the stream buffer's bytes, owned here
};
