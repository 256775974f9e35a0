// The sorted set of file names that the file arguments of a run expand
// to: every match of each wildcard pattern, as the host path it is (the
// directory searched, then the name found), in the order of their
// lower-cased forms.
#pragma once

#include <cstdint>

#include "files/dir_entry.h"
#include "files/string_tree.h"
#include "text/string.h"

class PathTree : public StringTree {
public:
    // The mask admits hidden 0x02, system 0x04 and directory 0x10 entries
    // beside the ordinary files; the driver passes 0x21, ordinary files only.
    explicit PathTree(int16_t mask);
    ~PathTree() override;

    // Expands the file name pattern held by pattern (a DOS name as the user
    // typed it) and stores every match; takes pattern over. A pattern that
    // matches nothing, or whose directory cannot be read, adds nothing and
    // says nothing. A name found is stored byte for byte, never read as a
    // DOS name again: a backslash or a "c:" in it is part of the name.
    void insert(String* pattern) override;
    // The same; true when the pattern matched a file.
    bool insert(const char* pattern);

    // Without regard to the case of A to Z first; names that differ in
    // case alone go in byte order.
    bool orders_before(const String& a, const String& b) const override;

private:
    unsigned long matches(String* pattern);

    int16_t attribute_mask;
    DirEntry* entry = nullptr;
};
