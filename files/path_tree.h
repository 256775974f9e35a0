// The sorted set of file names that the file specifications of a run
// expand to: every match of each wildcard pattern, lower-cased and with the
// specification's directory prefix in front.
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

    // Expands the specification held by spec and stores every match; takes
    // spec over. A specification that matches nothing, or whose directory
    // cannot be read, adds nothing and says nothing.
    void insert(String* spec) override;
    void insert(const char* spec);

private:
    int16_t attribute_mask;
    DirEntry* entry = nullptr;
};
