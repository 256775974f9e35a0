// The sorted set of file names that the file arguments of a run expand
// to: every match of each wildcard pattern, and the one file each name
// without wildcards names, as the host path it is (the directory searched,
// then the name found), in the order of their lower-cased forms.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

#include "files/dir_entry.h"
#include "files/match.h"
#include "files/string_tree.h"
#include "text/string.h"

class PathTree : public StringTree {
public:
    // The mask admits hidden 0x02, system 0x04 and directory 0x10 entries
    // to a wildcard's matches beside the ordinary files; the driver passes
    // 0x21, which admits none of them (read-only and archive files are
    // ordinary).
    explicit PathTree(int16_t mask);
    ~PathTree() override;

    // Expands the file specification held by pattern (a DOS name as the
    // user typed it) and stores what it names; takes pattern over. A last
    // component with '*' or '?' (or none, as in "dir\\") is a wildcard
    // pattern: every match in the directory, hidden files only when the
    // mask admits them. Without them it names one file, hidden or not: the
    // name as written, else its first spelling in another case. What
    // matches nothing adds nothing and says nothing. A name found is stored
    // byte for byte, never read as a DOS name again: a backslash or a "c:"
    // in it is part of the name.
    void insert(String* pattern) override;
    // The same; what the specification came to.
    Match insert(const char* pattern);

    // Without regard to the case of A to Z first; names that differ in
    // case alone go in byte order.
    bool orders_before(const String& a, const String& b) const override;

    // Empties the tree, and forgets which names were named.
    void clear();

    // Whether name, as a walk hands it out, is the file that a name without
    // wildcards named, rather than a wildcard's match.
    bool named(const String* name) const { return named_.count(name) != 0; }

private:
    Match expand(const char* pattern);
    Match expand_wildcard(const char* pattern);
    Match expand_name(const char* dir, const char* name);
    // Stores path; returns the String stored.
    const String* store(const std::string& path);
    const std::string& host_directory(const char* dos_dir);

    int16_t attribute_mask;
    DirEntry* entry = nullptr;
    // The last directory a name without wildcards was looked for in, as
    // typed and as found, for the run of names the shell expands in one.
    std::string typed_dir_;
    std::string host_dir_;
    bool dir_known_ = false;
    // The Strings stored for names without wildcards.
    std::unordered_set<const String*> named_;
    // A wildcard's match as its path, made up here for each (the room
    // stays from one to the next).
    std::string path_;
};
