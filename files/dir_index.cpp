// DirIndex: case-insensitive lookup of directory entries.
#include "files/dir_index.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Indexes are kept under the directory's name as opened: "." for the
// current one, so that no key is empty.
std::string key_of(const std::string& dir) { return dir.empty() ? "." : dir; }

bool same_time(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::unordered_map<std::string, DirIndex::Index>& DirIndex::indexes()
{
    static std::unordered_map<std::string, Index> all;
    return all;
}

std::string DirIndex::folded(const std::string& name)
{
    std::string f = name;
    for (char& c : f) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return f;
}

bool DirIndex::snapshot(const std::string& key, Snapshot& s)
{
    struct stat st {};
    if (::stat(key.c_str(), &st) != 0) return false;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return true;
}

bool DirIndex::same(const Snapshot& a, const Snapshot& b)
{
    return a.device == b.device && a.inode == b.inode && same_time(a.modified, b.modified) &&
           same_time(a.changed, b.changed);
}

// The snapshot is taken before reading, so that a change made while the
// directory is read shows at the next look.
bool DirIndex::read(const std::string& key, Index& index)
{
    index.names.clear();
    if (!snapshot(key, index.taken)) return false;
    DIR* d = ::opendir(key.c_str());
    if (d == nullptr) return false;
    ++reads_;
    while (const dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        index.names.emplace(folded(name), name);  // the first of each stays
    }
    ::closedir(d);
    return true;
}

std::string DirIndex::find(const std::string& dir, const std::string& name)
{
    std::string key = key_of(dir);
    Snapshot now;
    if (!snapshot(key, now)) return std::string();
    auto& all = indexes();
    auto at = all.find(key);
    if (at == all.end() || !same(at->second.taken, now)) {
        Index fresh;
        if (!read(key, fresh)) {
            if (at != all.end()) all.erase(at);
            return std::string();
        }
        at = all.insert_or_assign(key, std::move(fresh)).first;
    }
    auto found = at->second.names.find(folded(name));
    if (found != at->second.names.end()) return found->second;
    return std::string();
}

void DirIndex::forget()
{
    indexes().clear();
}
