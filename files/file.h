// Norvo's file object: a binary file stream that remembers its name, opens
// under an access kind and an existence condition, and reports status codes.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "files/byte_sink.h"
#include "files/byte_source.h"
#include "files/dir_entry.h"
#include "files/file_buffer.h"
#include "files/file_id.h"

// Names are paths of the host file system, used byte for byte: a
// backslash, a colon or a letter's case is part of the name. A conversion
// reads and writes a File through its ByteSource and ByteSink sides.
class File final : public std::fstream, public ByteSource, public ByteSink {
public:
    enum class Kind : int16_t { READ = 0, WRITE = 1, APPEND = 2, READ_WRITE = 3 };
    // Every other value acts as EITHER.
    enum class Existence : int16_t { MUST_EXIST = 0, MUST_BE_NEW = 1, EITHER = 2 };
    // The results of open and the codes of status, one set. EOF_STATUS
    // because EOF is the C library's macro.
    enum class Status : int16_t {
        CLOSED = 0, OPEN = 1, ERROR = 2, FAILED = 3, NONAME = 4,
        NOFILE = 5, EXISTS = 7, EOF_STATUS = 10, UNDEFINED = 11
    };

    File(const char* name, Kind kind, Existence existence);
    ~File() override;

    // OPEN, or the failure result of the kind and existence condition:
    // FAILED, NOFILE, EXISTS; NONAME when no name was ever given. A kind
    // outside READ to READ_WRITE opens nothing and gives FAILED. READ takes
    // regular files only, and opens without waiting for a writer (a FIFO
    // put in a file's place would block the run forever).
    Status open(const char* name, Kind kind, Existence existence);
    // Takes over fd, a file just made for writing, under name: OPEN, or
    // FAILED with fd closed.
    Status adopt_output(int fd, const char* name);
    Status status() const;
    void print_status() const;

    const char* name() const { return name_; }
    // The file that a READ open took (the same whatever becomes of its
    // name), and its permission bits.
    FileId id() const { return id_; }
    unsigned permissions() const { return permissions_; }

    // The system's error number for the last failure of an open, a read,
    // a write or the close; 0 while there was none. not_regular when a READ
    // open found something other than a regular file.
    static constexpr int not_regular = -1;
    int error() const override { return error_; }
    // The words for an error number, as the system gives them.
    static std::string reason(int error);
    // The file's metadata as of the last successful open, read from its
    // name when first asked for (a conversion never asks, so a run over
    // many files pays nothing for them); empty before an open, and the
    // date and time texts empty then too.
    const DirEntry& entry() const { describe_once(); return entry_; }
    const char* date() const { describe_once(); return date_ ? date_ : ""; }
    const char* time() const { describe_once(); return time_ ? time_ : ""; }

    // The date text of a packed date: day, month name, year (" 7-Mar-1980").
    static char* date_text(uint16_t packed_date);
    // The time text of a packed time: "09:05:04".
    static char* time_text(uint16_t packed_time);

    // The stream is read and written through a FileBuffer of the File's
    // own; the fstream's built-in buffer stays unused.
    FileBuffer* rdbuf() const { return &stream_; }
    bool is_open() const { return stream_.is_open(); }
    // Writes out what the stream buffer holds and closes the file; a failure
    // sets the failure flag and the error.
    void close()
    {
        const bool was_open = stream_.is_open();
        if (stream_.close() != nullptr) return;
        if (was_open) failed(failbit);
        else setstate(failbit);
    }

    // One byte in: -1 when a state flag is already set or at the end of the
    // file (which sets the end-of-file flag).
    int read_byte() override {
        if (rdstate() != goodbit) return -1;
        int c = traits_type::eof();
        try {
            c = rdbuf()->sbumpc();
        } catch (const std::ios_base::failure& e) {
            return read_failed(e);
        }
        if (c == traits_type::eof()) setstate(eofbit);
        return c;
    }
    // Hands the byte just read back; clears end-of-file first.
    void put_back(char c) override {
        clear(rdstate() & ~eofbit);
        if (rdstate() != goodbit) return;
        if (rdbuf()->sputbackc(c) == traits_type::eof()) setstate(failbit);
    }
    // One byte out; a buffer that cannot take it sets the bad flag.
    void write_byte(char c) {
        if (rdbuf()->sputc(c) == traits_type::eof()) failed(badbit);
    }

    // Up to n bytes in, into to, as read_byte would give them one after
    // the other: it stops behind a NUL byte and at the end of the file
    // (which sets the end-of-file flag). Returns how many were read.
    uint16_t read_bytes(char* to, uint16_t n) {
        uint16_t k = 0;
        while (k < n && rdstate() == goodbit) {
            k = static_cast<uint16_t>(k + stream_.take(to + k, static_cast<uint16_t>(n - k)));
            if (k > 0 && to[k - 1] == '\0') break;
            // An empty get area is refilled here; at the end there is none.
            if (k < n && next_byte() == traits_type::eof() && rdstate() == goodbit)
                setstate(eofbit);
        }
        return k;
    }
    // The bytes that the stream buffer holds for reading, up to n, to be
    // read in place: an empty buffer is refilled first. n becomes how many
    // they are; 0 when a state flag is already set or at the end of the file
    // (which sets the end-of-file flag). Nothing is taken until skip_bytes.
    const char* peek_bytes(uint16_t& n) override {
        if (rdstate() != goodbit || next_byte() == traits_type::eof()) {
            if (rdstate() == goodbit) setstate(eofbit);
            n = 0;
            return nullptr;
        }
        return stream_.get_run(n);
    }
    // Takes k of the bytes that peek_bytes showed, as k reads would.
    void skip_bytes(uint16_t k) override { stream_.skip(k); }

    // n bytes out, as write_byte would write them one after the other; it
    // stops at the first that the buffer cannot take and sets the bad flag.
    void write_bytes(const char* from, uint16_t n) override {
        uint16_t k = 0;
        while (k < n) {
            k = static_cast<uint16_t>(k + stream_.give(from + k, static_cast<uint16_t>(n - k)));
            if (k == n) break;
            // A full put area is written out by the byte that does not fit.
            if (rdbuf()->sputc(from[k]) == traits_type::eof()) {
                failed(badbit);
                return;
            }
            ++k;
        }
    }

    // The stream's own states, for the ByteSource and ByteSink sides too.
    bool good() const override { return std::fstream::good(); }
    bool eof() const override { return std::fstream::eof(); }
    // Writes out what the stream buffer holds; a failure sets the bad flag.
    bool finish() override {
        if (rdbuf()->pubsync() == 0) return true;
        failed(badbit);
        return false;
    }
    // Counts them in the file itself, read again from its start up to where
    // reading stands; to be asked when reading is over.
    uint32_t line_ends_taken() override;

private:
    bool open_host(const std::string& path, Kind kind, Existence existence);
    bool open_input(const std::string& path);
    // A read that the system refuses (a failing device) is an error of the
    // file, not an exception that leaves the program.
    int next_byte()
    {
        try {
            return stream_.sgetc();
        } catch (const std::ios_base::failure& e) {
            return read_failed(e);
        }
    }
    int read_failed(const std::ios_base::failure& e);
    void failed(iostate flag);
    void describe(const std::string& path) const;
    void describe_once() const
    {
        if (!described_) describe(name_);
    }
    void set_texts(char* date, char* time) const;

    char* name_ = nullptr;
    FileId id_;
    unsigned permissions_ = 0;
    int error_ = 0;
    // Filled by describe(), once after each open.
    mutable bool described_ = true;
    mutable DirEntry entry_;
    mutable char* date_ = nullptr;
    mutable char* time_ = nullptr;
    char* buffer_ = nullptr;  // the stream buffer's bytes, owned here
    mutable FileBuffer stream_;
};
