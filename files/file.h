// Norvo's file object: a binary file over a descriptor that remembers its
// name, opens under an access kind and an existence condition, and reports
// status codes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ios>
#include <string>

#include "files/bytes/byte_sink.h"
#include "files/bytes/byte_source.h"
#include "files/dir_entry.h"
#include "files/file_buffer.h"
#include "files/file_id.h"

// Names are paths of the host file system, used byte for byte: a
// backslash, a colon or a letter's case is part of the name. A conversion
// reads and writes a File through its ByteSource and ByteSink sides.
class File final : public ByteSource, public ByteSink {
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

    bool is_open() const { return buffer_.is_open(); }
    // Writes out what the buffer holds and closes the file; a failure sets
    // the failure flag and the error, as does closing a file not open.
    void close()
    {
        const bool was_open = buffer_.is_open();
        if (buffer_.close()) return;
        if (was_open) failed(failbit);
        else setstate(failbit);
    }
    // Reading and writing go on at byte pos (an APPEND file writes at its
    // end all the same); a failure sets the failure flag.
    void seekp(off_t pos)
    {
        if (!buffer_.seek(pos)) failed(failbit);
    }

    // The state flags, as a stream keeps them: at the end of the file
    // (eofbit), an operation refused (failbit), the file failing (badbit).
    using iostate = std::ios_base::iostate;
    static constexpr iostate goodbit = std::ios_base::goodbit;
    static constexpr iostate eofbit = std::ios_base::eofbit;
    static constexpr iostate failbit = std::ios_base::failbit;
    static constexpr iostate badbit = std::ios_base::badbit;
    iostate rdstate() const { return state_; }
    void setstate(iostate flags) { state_ |= flags; }
    void clear(iostate flags = goodbit) { state_ = flags; }
    bool good() const override { return state_ == goodbit; }
    bool eof() const override { return (state_ & eofbit) != 0; }
    bool fail() const { return (state_ & (failbit | badbit)) != 0; }
    bool bad() const { return (state_ & badbit) != 0; }

    // One byte in: -1 when a state flag is already set or at the end of the
    // file (which sets the end-of-file flag).
    int read_byte() override {
        if (state_ != goodbit) return -1;
        if (buffer_.held() == 0 && !refill()) return -1;
        return buffer_.bump();
    }
    // Hands the byte just read back; clears end-of-file first.
    void put_back(char c) override {
        state_ &= ~eofbit;
        if (state_ != goodbit) return;
        if (!buffer_.put_back(c)) setstate(failbit);
    }
    // One byte out; a buffer that cannot take it sets the bad flag.
    void write_byte(char c) {
        if (!buffer_.put(c)) failed(badbit);
    }

    // Up to n bytes in, into to, as read_byte would give them one after
    // the other: it stops behind a NUL byte and at the end of the file
    // (which sets the end-of-file flag). Returns how many were read.
    uint16_t read_bytes(char* to, uint16_t n) {
        uint16_t k = 0;
        while (k < n && state_ == goodbit) {
            if (buffer_.held() == 0 && !refill()) break;
            k = static_cast<uint16_t>(k + buffer_.take(to + k, static_cast<uint16_t>(n - k)));
            if (to[k - 1] == '\0') break;
        }
        return k;
    }
    // The bytes that the buffer holds for reading, up to n, to be read in
    // place: an empty buffer is refilled first. n becomes how many they are;
    // 0 when a state flag is already set or at the end of the file (which
    // sets the end-of-file flag). Nothing is taken until skip_bytes.
    const char* peek_bytes(uint16_t& n) override {
        if (state_ != goodbit || (buffer_.held() == 0 && !refill())) {
            n = 0;
            return nullptr;
        }
        return buffer_.get_run(n);
    }
    // Takes k of the bytes that peek_bytes showed, as k reads would.
    void skip_bytes(uint16_t k) override { buffer_.skip(k); }
    // The bytes held first; once none are, a read straight into to. The
    // line ends of both count as those of any bytes taken.
    size_t read_block(char* to, size_t n) override;

    // n bytes out, as write_byte would write them one after the other; it
    // stops at the first that the buffer cannot take and sets the bad flag.
    void write_bytes(const char* from, uint16_t n) override {
        if (!buffer_.write(from, n)) failed(badbit);
    }

    // What the buffer holds, then the n bytes straight from where they are;
    // a failure sets the bad flag.
    void write_block(const char* from, size_t n) override {
        if (!buffer_.write_straight(from, n)) failed(badbit);
    }

    // Writes out what the buffer holds; a failure sets the bad flag.
    bool finish() override {
        if (buffer_.flush()) return true;
        failed(badbit);
        return false;
    }
    // Counts them in the file itself, read again from its start up to where
    // reading stands; to be asked when reading is over.
    uint32_t line_ends_taken() override;

private:
    bool open_host(const std::string& path, Kind kind, Existence existence);
    bool open_input(const std::string& path);
    // Reads the next block: false at the end of the file (which sets the
    // end-of-file flag) or when the read fails (the bad flag).
    bool refill();
    // Whether a read found bytes; else the end-of-file or the bad flag.
    bool filled(FileBuffer::Fill fill);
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
    iostate state_ = goodbit;
    FileBuffer buffer_;
};
