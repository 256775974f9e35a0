// Address space held back for a while: threads are started while room for
// each one's work is held, so that a limit on the memory a process may map
// (ulimit -v) allows fewer threads rather than threads with no room to
// work in.
#pragma once

#include <cstddef>
#include <vector>

class HeldRoom {
public:
    HeldRoom() = default;
    // Lets all of it go.
    ~HeldRoom();
    HeldRoom(const HeldRoom&) = delete;
    HeldRoom& operator=(const HeldRoom&) = delete;

    // Holds n bytes more of address space (no memory is touched); false
    // where they cannot be had.
    bool hold(size_t n);

private:
    struct Piece {
        void* start;
        size_t size;
    };
    std::vector<Piece> pieces_;
};
