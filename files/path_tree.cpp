// PathTree: wildcard expansion into a StringTree.
#include "files/path_tree.h"

#include <cstdlib>
#include <iostream>
#include <new>

#include "files/dir_search.h"
#include "files/path_name.h"
#include "text/message_opening.h"

namespace {

[[noreturn]] void insert_failure()
{
    std::cerr << message_opening() << "Memory allocation failure in PathTree::insert()" << std::endl;
    std::exit(1);
}

}  // namespace

PathTree::PathTree(int16_t mask) : attribute_mask(mask)
{
    entry = new (std::nothrow) DirEntry;
    if (entry == nullptr) {
        std::cerr << message_opening() << "Memory allocation failure in PathTree::PathTree" << std::endl;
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
    DirSearch search;
    // The mask is a set of bits, whatever the sign of the 16-bit value.
    auto mask = static_cast<uint16_t>(attribute_mask);
    // Only names and kinds: the conversion opens and checks each file itself.
    for (bool found = path.full() && search.first(path.full(), mask, *entry,
                                                   DirSearch::Details::kind_only);
         found;
         found = search.next(*entry)) {
        auto* name = new (std::nothrow) String(search.directory().c_str());
        if (name == nullptr) insert_failure();
        name->append(entry->name);
        StringTree::insert(name);
        ++stored;
    }
    delete pattern;
    return stored;
}

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1 as a orders before, with or after b, bytes compared unsigned.
int compare_folded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(folded(*a));
        const auto y = static_cast<unsigned char>(folded(*b));
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
    }
}

}  // namespace

bool PathTree::orders_before(const String& a, const String& b) const
{
    const int order = compare_folded(a.str(), b.str());
    return order != 0 ? order < 0 : a.compare(b) == 0;
}

bool PathTree::insert(const char* pattern)
{
    auto* s = new (std::nothrow) String(pattern);
    if (s == nullptr) insert_failure();
    return matches(s) > 0;
}
