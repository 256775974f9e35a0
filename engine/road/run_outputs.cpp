// RunOutputs: output names to the inputs they were made from, in an open
// table probed slot after slot.
#include "engine/road/run_outputs.h"

#include <cstdint>
#include <cstring>

namespace {

const size_t page_size = 64 * 1024;

// FNV-1a over the name's bytes.
size_t hash_of(const char* name)
{
    uint64_t h = 14695981039346656037u;
    for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
        h ^= *p;
        h *= 1099511628211u;
    }
    return static_cast<size_t>(h ^ (h >> 32));
}

// The input's name stands behind the output's.
const char* input_in(const char* entry) { return entry + std::strlen(entry) + 1; }

}  // namespace

size_t RunOutputs::slot_of(const char* output) const
{
    const size_t mask = slots_.size() - 1;
    size_t at = hash_of(output) & mask;
    while (slots_[at] != nullptr && std::strcmp(slots_[at], output) != 0) at = (at + 1) & mask;
    return at;
}

const char* RunOutputs::input_of(const char* output) const
{
    if (count_ == 0) return nullptr;
    const char* entry = slots_[slot_of(output)];
    return entry != nullptr ? input_in(entry) : nullptr;
}

// An entry replaced stays in its page, unused: outputs are written again
// only where a run names a file twice.
void RunOutputs::add(const char* output, const char* input)
{
    if (2 * (count_ + 1) > slots_.size()) grow();
    const size_t out_size = std::strlen(output) + 1;
    const size_t in_size = std::strlen(input) + 1;
    char* entry = room_for(out_size + in_size);
    std::memcpy(entry, output, out_size);
    std::memcpy(entry + out_size, input, in_size);
    const char*& slot = slots_[slot_of(output)];
    if (slot == nullptr) ++count_;
    slot = entry;
}

void RunOutputs::grow()
{
    const std::vector<const char*> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), nullptr);
    for (const char* entry : old) {
        if (entry != nullptr) slots_[slot_of(entry)] = entry;
    }
}

char* RunOutputs::room_for(size_t n)
{
    if (n > page_left_) {
        const size_t size = n > page_size ? n : page_size;
        pages_.emplace_back(new char[size]);
        page_end_ = pages_.back().get() + size;
        page_left_ = size;
    }
    char* at = page_end_ - page_left_;
    page_left_ -= n;
    return at;
}
