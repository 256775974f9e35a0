// The names of a directory by their lower-cased form, so that a name can be
// found without regard to case without reading the directory every time.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <unordered_map>

// One index per directory, kept for the whole run and read again only when
// the directory's modification or change time shows that it changed (or
// another directory now stands under its name).
class DirIndex {
public:
    // The first entry of dir (the current directory when empty; otherwise
    // ending in '/') that matches name without regard to case, in directory
    // order; empty when there is none or the directory cannot be read.
    static std::string find(const std::string& dir, const std::string& name);
    // Forgets every index.
    static void forget();
    // How many times a directory has been read for an index.
    static unsigned long reads() { return reads_; }

    static std::string folded(const std::string& name);

private:
    struct Snapshot {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified {};
        timespec changed {};
    };
    struct Index {
        Snapshot taken;
        std::unordered_map<std::string, std::string> names;  // folded -> real
    };

    static bool snapshot(const std::string& key, Snapshot& s);
    static bool same(const Snapshot& a, const Snapshot& b);
    static bool read(const std::string& key, Index& index);

    static std::unordered_map<std::string, Index>& indexes();
    static inline unsigned long reads_ = 0;
};
