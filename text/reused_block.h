// A block of memory, left unset, taken from the blocks of its size that
// its thread gave back before, and given back there when done with: a run
// over many files asks the heap for each of its large blocks once, not
// once for every file.
#pragma once

#include <cstddef>

class ReusedBlock {
public:
    // A block of size bytes; without room for one on the heap, std::bad_alloc.
    // Not for objects of static or thread storage, which may outlive the
    // thread's shelf.
    explicit ReusedBlock(size_t size);
    ~ReusedBlock();
    ReusedBlock(const ReusedBlock&) = delete;
    ReusedBlock& operator=(const ReusedBlock&) = delete;

    char* get() const { return data_; }

private:
    size_t size_;
    char* data_;
};
