// The sorted set of file names that the file arguments of a run expand
// to: every match of each wildcard pattern, lower-cased and with the
// pattern's directory prefix in front.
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

    // Expands the file name pattern held by pattern and stores every match;
    // takes pattern over. A pattern that matches nothing, or whose directory
    // cannot be read, adds nothing and says nothing.
    void insert(String* pattern) override;
    // The same; true when the pattern matched a file.
    bool insert(const char* pattern);

private:
    unsigned long matches(String* pattern);

    int16_t attribute_mask;
    DirEntry* entry = nullptr;
};
