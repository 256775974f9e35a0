// ReusedBlock: a small shelf of blocks for each thread.
#include "text/reused_block.h"

namespace {

// The blocks a thread gave back, a few at most: two of a size (those of a
// conversion and of one made inside it, a line converted again at other
// lengths), of a few sizes (the input and output blocks of a conversion).
// More go back to the heap.
class Shelf {
public:
    Shelf() = default;
    Shelf(const Shelf&) = delete;
    Shelf& operator=(const Shelf&) = delete;
    ~Shelf()
    {
        for (const Slot& slot : slots_) delete[] slot.data;
    }

    // A block of size bytes that was given back, or null.
    char* take(size_t size)
    {
        for (Slot& slot : slots_) {
            if (slot.data != nullptr && slot.size == size) {
                char* data = slot.data;
                slot.data = nullptr;
                return data;
            }
        }
        return nullptr;
    }
    void give(size_t size, char* data)
    {
        Slot* empty = nullptr;
        int of_size = 0;
        for (Slot& slot : slots_) {
            if (slot.data == nullptr) {
                if (empty == nullptr) empty = &slot;
            } else if (slot.size == size) {
                ++of_size;
            }
        }
        if (empty == nullptr || of_size >= most_of_a_size) {
            delete[] data;
            return;
        }
        *empty = Slot{size, data};
    }

private:
    struct Slot {
        size_t size = 0;
        char* data = nullptr;
    };
    static constexpr int most_of_a_size = 2;
    Slot slots_[8];
};

thread_local Shelf shelf;

}  // namespace

ReusedBlock::ReusedBlock(size_t size) : size_(size), data_(shelf.take(size))
{
    if (data_ == nullptr) data_ = new char[size];
}

ReusedBlock::~ReusedBlock()
{
    shelf.give(size_, data_);
}
