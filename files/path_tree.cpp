// PathTree: wildcard expansion into a StringTree.
#include "files/path_tree.h"

#include <cstdlib>
#include <iostream>
#include <new>

#include "files/dir_search.h"
#include "files/path_name.h"

namespace {

[[noreturn]] void insert_failure()
{
    std::cerr << "\a\nMemory allocation failure in PathTree::insert()" << std::endl;
    std::exit(1);
}

}  // namespace

PathTree::PathTree(int16_t mask) : attribute_mask(mask)
{
    entry = new (std::nothrow) DirEntry;
    if (entry == nullptr) {
        std::cerr << "\a\nMemory allocation failure in PathTree::PathTree" << std::endl;
        std::exit(1);
    }
}

PathTree::~PathTree()
{
    delete entry;
    clear();
}

void PathTree::insert(String* pattern)
{
    matches(pattern);
}

// How many matches were stored.
unsigned long PathTree::matches(String* pattern)
{
    unsigned long stored = 0;
    PathName path(pattern->str());
    const char* dir = path.dir();
    DirSearch search;
    // The mask is a set of bits, whatever the sign of the 16-bit value.
    auto mask = static_cast<uint16_t>(attribute_mask);
    for (bool found = path.full() && search.first(path.full(), mask, *entry); found;
         found = search.next(*entry)) {
        auto* name = new (std::nothrow) String(dir);
        if (name == nullptr) insert_failure();
        name->append(entry->name);
        lowcase(name->str());
        StringTree::insert(name);
        ++stored;
    }
    delete pattern;
    return stored;
}

bool PathTree::insert(const char* pattern)
{
    auto* s = new (std::nothrow) String(pattern);
    if (s == nullptr) insert_failure();
    return matches(s) > 0;
}
