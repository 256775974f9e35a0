// The outputs that one run has written, each with the input it was made
// from, so that a later input never replaces an output of the same run.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A run may write hundreds of thousands of outputs, so each is kept as the
// output's name and the input's, each ending in a NUL, packed one behind
// the other in large pages, and found through a table of pointers looked
// up by the output's name.
class RunOutputs {
public:
    // The input whose conversion this run wrote to output; null when none.
    const char* input_of(const char* output) const;
    // An output written again takes the input given last.
    void add(const char* output, const char* input);
    size_t count() const { return count_; }

private:
    // The slot that holds output, or the empty one where it would go.
    size_t slot_of(const char* output) const;
    void grow();
    // Room for n bytes in the last page, or in a new one.
    char* room_for(size_t n);

    std::vector<const char*> slots_;  // a power of two of them, at most half in use
    size_t count_ = 0;
    std::vector<std::unique_ptr<char[]>> pages_;
    size_t page_left_ = 0;  // bytes free at the end of the last page
    char* page_end_ = nullptr;
};
