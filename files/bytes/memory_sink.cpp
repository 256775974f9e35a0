// MemorySink: writes into a string with a limit.
#include "files/bytes/memory_sink.h"

void MemorySink::write_bytes(const char* from, uint16_t n)
{
    const size_t left = room_ - bytes_.size();
    if (n > left) {
        bytes_.append(from, left);
        good_ = false;
        return;
    }
    bytes_.append(from, n);
}

bool MemorySink::finish()
{
    finished_ = true;
    if (fail_at_finish_) good_ = false;
    return good_;
}
