// PathTree: wildcard expansion into a StringTree.
#include "files/path_tree.h"

#include <limits.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "files/dir_search.h"
#include "files/host_name.h"
#include "files/named_file.h"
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

void PathTree::clear()
{
    named_.clear();
    StringTree::clear();
}

void PathTree::insert(String* pattern)
{
    expand(pattern->str());
    delete pattern;
}

namespace {

bool has_wildcard(const char* s) { return std::strpbrk(s, "*?") != nullptr; }

}  // namespace

Match PathTree::expand(const char* pattern)
{
    if (std::strlen(pattern) >= PATH_MAX) return Match::too_long;
    PathName path(pattern);
    if (path.full() == nullptr) return Match::none;
    // The last component as typed: PathName's prefix is as long as the
    // typed one, and its file part may have gained a '*' (".ps" is
    // "*.ps" to it) that the user did not type.
    const char* typed_file = pattern + (path.dir() ? std::strlen(path.dir()) : 0);
    if (*typed_file == '\0' || has_wildcard(typed_file)) return expand_wildcard(pattern);
    return expand_name(path.dir(), typed_file);
}

Match PathTree::expand_wildcard(const char* pattern)
{
    PathName path(pattern);
    DirSearch search;
    // The mask is a set of bits, whatever the sign of the 16-bit value.
    auto mask = static_cast<uint16_t>(attribute_mask);
    Match result = Match::none;
    // Only names and kinds: the conversion opens and checks each file itself.
    for (bool found = search.first(path.full(), mask, *entry, DirSearch::Details::kind_only);
         found;
         found = search.next(*entry)) {
        path_.assign(search.directory()).append(entry->name);
        store(path_);
        result = Match::stored;
    }
    return result;
}

Match PathTree::expand_name(const char* dir, const char* name)
{
    std::string path;
    const Match found = NamedFile::look_up(dir ? host_directory(dir) : std::string(), name,
                                           static_cast<uint16_t>(attribute_mask), path);
    if (found == Match::stored) named_.insert(store(path));
    return found;
}

// The host form of a typed directory: empty or ending in '/'; the last one is kept,
// since names typed one by one mostly share theirs.
const std::string& PathTree::host_directory(const char* dos_dir)
{
    if (!dir_known_ || typed_dir_ != dos_dir) {
        typed_dir_ = dos_dir;
        host_dir_ = HostName::resolve(dos_dir);
        // "c:" alone is the current directory.
        if (!host_dir_.empty() && host_dir_.back() != '/') host_dir_ += '/';
        dir_known_ = true;
    }
    return host_dir_;
}

const String* PathTree::store(const std::string& path)
{
    auto* name = new (std::nothrow) String(path.c_str());
    if (name == nullptr) insert_failure();
    StringTree::insert(name);
    return name;
}

namespace {

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// How many of the first n bytes of a and b are the same, eight at a time
// first: names in one tree mostly share a long directory.
size_t same_bytes(const char* a, const char* b, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) break;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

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
    // Bytes that are the same are the same folded too; the NUL behind the
    // shorter name is where they must differ at the latest.
    const size_t n = a.length() < b.length() ? a.length() : b.length();
    const size_t same = same_bytes(a.str(), b.str(), n);
    const int order = compare_folded(a.str() + same, b.str() + same);
    return order != 0 ? order < 0 : a.compare(b) == 0;
}

Match PathTree::insert(const char* pattern)
{
    auto* s = new (std::nothrow) String(pattern);
    if (s == nullptr) insert_failure();
    const Match match = expand(s->str());
    delete s;
    return match;
}
