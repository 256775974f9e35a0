// The bytes under a File: an open descriptor and one block of its own, used
// for reading or for writing, so that a File costs no stream object.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

class FileBuffer {
public:
    // The block is made when first needed; without room for it on the heap
    // a small one of its own serves.
    FileBuffer();
    // Closes a descriptor still held; what was not written out is lost.
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Takes over fd, just opened and at its start, which it owns from then
    // on (close() closes it); false, with fd still the caller's, when one is
    // held already.
    bool attach(int fd, bool readable, bool writable);
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The system's error number of the last read, write, seek or close
    // that failed.
    int error() const { return error_; }

    // The bytes read and not taken yet.
    size_t held() const { return end_ - next_; }
    // What a refill found: bytes, the end of the file, or a failure.
    enum class Fill { bytes, end, failed };
    // Reads the next block; to be called when nothing is held. The last
    // byte taken stays in front of it, so that it can be put back.
    Fill refill();
    unsigned char bump() { return static_cast<unsigned char>(block_[next_++]); }
    // The held bytes, up to n, read in place; n becomes how many.
    const char* get_run(uint16_t& n)
    {
        if (n > held()) n = static_cast<uint16_t>(held());
        return block_ + next_;
    }
    void skip(uint16_t k) { next_ += k; }
    // Copies held bytes into to until n are taken, a NUL byte has been
    // taken or none are held; returns how many.
    uint16_t take(char* to, uint16_t n);
    // Hands back the byte before the held ones; false when there is none
    // (nothing was read yet, or the last read went past the block).
    bool put_back(char c);
    // Reads up to n bytes straight into to, past the block; to be called
    // when nothing is held. got becomes how many.
    Fill read_straight(char* to, size_t n, size_t& got);

    // One byte, or n bytes, into the block, which is written out when full;
    // false at the first that cannot be written.
    bool put(char c)
    {
        if (writing_ && put_ < limit()) {
            block_[put_++] = c;
            return true;
        }
        return put_slowly(c);
    }
    bool write(const char* from, size_t n);
    // n bytes written out straight from where they are, behind what the
    // block holds, which goes first. A run shorter than the block is copied
    // into it instead, as write() does: a conversion that goes from its
    // passes to its fast lines and back hands over many small blocks, and
    // two write calls at every switch cost more than the copy.
    bool write_straight(const char* from, size_t n);
    // Writes out what the block holds for writing.
    bool flush();
    // Reading and writing go on at byte pos of the file.
    bool seek(off_t pos);
    // Writes out what is held and closes the descriptor; false when either
    // fails or none is held.
    bool close();
    // Where reading stands in the file: what was read less what is held;
    // 0, without asking the system, before the first read, write or seek.
    off_t reading_offset() const;

private:
    size_t limit() const { return 1 + size_; }
    void make_block();
    bool start_writing();
    bool put_slowly(char c);
    bool write_all(const char* from, size_t n);
    void forget_reading() { next_ = end_ = low_ = 1; }

    int fd_ = -1;
    bool readable_ = false;
    bool writable_ = false;
    // Byte 0 of the block is the room for a byte put back; the block's
    // other size_ bytes hold what was read (next_ to end_) or what is to be
    // written (1 to put_).
    char* block_ = nullptr;
    bool own_block_ = false;
    size_t size_ = 0;
    size_t next_ = 1;
    size_t end_ = 1;
    size_t low_ = 1;  // the lowest index a byte can be put back at
    bool writing_ = false;
    size_t put_ = 1;
    // Whether the descriptor's offset may have left the start: a read, a
    // write or a seek since attach().
    bool moved_ = false;
    int error_ = 0;
    // The block when the heap has no room for one.
    char spare_[257];
};
