// HeldRoom: mappings that no page is ever made for.
#include "host/held_room.h"

#include <sys/mman.h>

HeldRoom::~HeldRoom()
{
    for (const Piece& p : pieces_) ::munmap(p.start, p.size);
}

bool HeldRoom::hold(size_t n)
{
    void* start = ::mmap(nullptr, n, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (start == MAP_FAILED) return false;
    pieces_.push_back(Piece{start, n});
    return true;
}
